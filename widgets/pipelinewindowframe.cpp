#include "pipelinewindowframe.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "pacecontrols.h"

PipelineWindowFrame::PipelineWindowFrame()
    : controlRows(new QWidget(&window))
    , controlRowsLayout(new QVBoxLayout(controlRows))
{
    controlRowsLayout->setContentsMargins(0, 0, 0, 0);
    controlRowsLayout->setSpacing(0);
    window.resize(1200, 1000);
    QPalette pal;
    pal.setColor(window.backgroundRole(), QColor(255, 255, 255, 255));
    window.setPalette(pal);

    setUpButton(Start, QStringLiteral("Start Pipeline"));
    setUpButton(Clear, QStringLiteral("Clear Table"));
    setUpButton(Exit, QStringLiteral("Exit"));
}

void PipelineWindowFrame::setUpButton(GenericButton &button, const QString &label)
{
    button.setBColors(0, 0, 230, 255, 30, 144, 255, 255);
    button.setFColors(255, 255, 255, 255);
    button.setLabel(label);
}

QCheckBox *PipelineWindowFrame::makeOptionBox(const QString &text)
{
    return new QCheckBox(text, &window);
}

void PipelineWindowFrame::beginGrid()
{
    gridLayout = new QGridLayout;
    gridLayout->addWidget(&Start, 0, 1);
    gridLayout->addWidget(&Clear, 0, 2);
    gridLayout->addWidget(&Exit, 0, 3);
}

void PipelineWindowFrame::placeOptionBoxes(QCheckBox *col1, QCheckBox *col2, QCheckBox *col3, QCheckBox *col4)
{
    gridLayout->addWidget(col1, 1, 1);
    gridLayout->addWidget(col2, 1, 2);
    gridLayout->addWidget(col3, 1, 3);
    gridLayout->addWidget(col4, 1, 4);
}

void PipelineWindowFrame::placeEditorAndTable(QWidget *editor, QWidget *table)
{
    gridLayout->addWidget(editor, 2, 0, 5, 5);
    gridLayout->addWidget(table, 4, 0, 5, 5);
}

void PipelineWindowFrame::installGrid()
{
    // Above the grid, so that its rows and cells stay as they are.
    gridLayout->setMenuBar(controlRows);
    window.setLayout(gridLayout);
}

void PipelineWindowFrame::addPaceControls(StageTableWidget *table)
{
    paceControls = new PaceControls(&window, &Start, table);
    controlRowsLayout->addWidget(paceControls);
}

void PipelineWindowFrame::connectRunStart(QObject *editor, QObject *table)
{
    QObject::connect(Start.gb, SIGNAL(clicked()), editor, SLOT(MakeUneditable()));
    QObject::connect(editor, SIGNAL(SignalTextContent(QTextDocument *)), table,
                     SLOT(SetContentString(QTextDocument *)));
    QObject::connect(editor, SIGNAL(SignalNumberofLines(int)), table, SLOT(SetNumberOfLines(int)));
}

void PipelineWindowFrame::connectEditorRelease(QObject *table, QObject *editor)
{
    QObject::connect(table, SIGNAL(SignalAnimationStopped()), editor, SLOT(MakeEditable()));
}

void PipelineWindowFrame::connectExit(QCoreApplication *app)
{
    QObject::connect(Exit.gb, SIGNAL(clicked()), app, SLOT(quit()));
}

void PipelineWindowFrame::connectClear(QObject *table)
{
    QObject::connect(Clear.gb, SIGNAL(clicked()), table, SLOT(ClearTable()));
}
