/*
 * Connects the layout switch and the two buttons to the diagram view of a stage table. The view
 * holds the run and the layout shown; copying is left to it, while an export gathers its whole
 * grid, the legend and a statistics line into one document and hands that to the file writer. A
 * layout change, from the switch or from a caller, ends in setDiagramLayout, which updates the
 * view and the settings.
 */
#include "diagramcontrols.h"

#include "diagramfile.h"
#include "diagramview.h"
#include "pipelinewindowframe.h"
#include "stagetablewidget.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

const char *const DiagramControls::LayoutKey = "diagram/layout";

namespace {

// These words are kept in the settings: with the second one changed, a stored choice of
// instruction rows would be read as stage rows.
const char *const stageRowsValue = "stages";
const char *const instructionRowsValue = "instructions";

} // namespace

DiagramControls::DiagramControls(StageTableWidget *shown, const QList<LegendEntry> &key, QWidget *parent)
    : QWidget(parent)
    , layoutSwitch(new QComboBox(this))
    , table(shown)
    , legend(key)
    , lastFolder(QDir::homePath())
{
    // The order matters: the code below takes index 1 for the instruction rows and index 0 for the
    // stage rows.
    layoutSwitch->addItem(QStringLiteral("Stage rows"));
    layoutSwitch->addItem(QStringLiteral("Instruction rows"));
    layoutSwitch->setToolTip(
        QStringLiteral("One row per stage, or one row per instruction as textbooks draw it"));
    PipelineWindowFrame::setUpButton(Copy, QStringLiteral("Copy"));
    PipelineWindowFrame::setUpButton(Export, QStringLiteral("Export…"));
    Copy.gb->setToolTip(QStringLiteral("Copy the diagram revealed so far (Ctrl+C on the table)"));
    Export.gb->setToolTip(QStringLiteral("Save the whole diagram as PNG, SVG, PDF, CSV or HTML"));

    // The switch sits in the same margins as a button inside its frame.
    auto *switchFrame = new QWidget(this);
    auto *framed = new QVBoxLayout(switchFrame);
    framed->addWidget(layoutSwitch);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(switchFrame);
    // The layout makes both buttons children of this widget, but as members they are destroyed
    // before the QWidget base deletes its children, so they are not deleted twice.
    row->addWidget(&Copy);
    row->addWidget(&Export);
    row->addStretch(1);

    // A missing or unknown value gives the stage rows.
    const bool instructions =
        QSettings().value(QLatin1String(LayoutKey)).toString() == QLatin1String(instructionRowsValue);
    // Set before the signal is connected, so starting up writes no setting; the view therefore has
    // to be told directly.
    layoutSwitch->setCurrentIndex(instructions ? 1 : 0);
    table->diagramView->setDiagramLayout(instructions ? DiagramLayout::InstructionRows
                                                      : DiagramLayout::StageRows);

    connect(layoutSwitch, &QComboBox::currentIndexChanged, this, [this](int index) {
        setDiagramLayout(index == 1 ? DiagramLayout::InstructionRows : DiagramLayout::StageRows);
    });
    connect(Copy.gb, &QPushButton::clicked, this, &DiagramControls::copyDiagram);
    connect(Export.gb, &QPushButton::clicked, this, &DiagramControls::exportDiagram);
}

void DiagramControls::setDiagramLayout(DiagramLayout layout)
{
    const bool instructions = layout == DiagramLayout::InstructionRows;
    // A caller asking for instruction rows at index 0 moves the switch to 1, and the nested call
    // does the work; returning here keeps it from being done twice.
    if (layoutSwitch->currentIndex() != (instructions ? 1 : 0)) {
        layoutSwitch->setCurrentIndex(instructions ? 1 : 0); // comes back here through the signal
        return;
    }
    table->diagramView->setDiagramLayout(layout);
    QSettings().setValue(QLatin1String(LayoutKey),
                         QLatin1String(instructions ? instructionRowsValue : stageRowsValue));
}

void DiagramControls::copyDiagram()
{
    table->diagramView->copyToClipboard();
}

DiagramDocument DiagramControls::document() const
{
    const RevealedTable &run = table->diagramView->run();
    // No run, no line: an empty table adds up to nothing worth telling.
    const QString statistics = run.placements.isEmpty() ? QString() : statisticsLine(run.stats);
    return DiagramDocument{table->diagramView->wholeGrid(), legend, statistics};
}

void DiagramControls::exportDiagram()
{
    QString filter;
    QString fileName = QFileDialog::getSaveFileName(
        window(), QStringLiteral("Export Diagram"), QDir(lastFolder).filePath(QStringLiteral("pipeline.png")),
        QStringLiteral("PNG image (*.png);;SVG image (*.svg);;PDF document (*.pdf);;CSV table (*.csv);;"
                       "HTML page (*.html *.htm)"),
        &filter);
    // The name is empty when the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    // A name typed without an extension takes the one of the chosen kind.
    if (QFileInfo(fileName).suffix().isEmpty()) {
        // The first pattern of the filter counts: "HTML page (*.html *.htm)" is cut to ".html
        // *.htm)" and then to ".html", so "run" becomes "run.html". A filter without a pattern
        // leaves the name alone.
        const qsizetype star = filter.indexOf(QLatin1String("*."));
        if (star >= 0)
            fileName += filter.mid(star + 1).section(QLatin1Char(' '), 0, 0).remove(QLatin1Char(')'));
    }
    // Remembered before writing, so the next dialog opens in this folder even if the export fails.
    lastFolder = QFileInfo(fileName).absolutePath();
    exportTo(fileName);
}

bool DiagramControls::exportTo(const QString &fileName)
{
    const QString error = writeDiagramFile(fileName, document());
    if (error.isEmpty())
        return true;
    QMessageBox::warning(window(), QStringLiteral("Export"), error);
    return false;
}
