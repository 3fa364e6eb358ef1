#pragma once

#include <QList>
#include <QWidget>

#include "diagram.h"
#include "genericbutton.h"

class QComboBox;
class StageTableWidget;

// The diagram's own controls above the window's grid: the "Stage rows /
// Instruction rows" switch (remembered between starts in the program's
// settings), "Copy" (the revealed diagram onto the clipboard) and "Export…"
// (the whole diagram into a file).
class DiagramControls : public QWidget
{
    Q_OBJECT
public:
    // The controls of the diagram `shown` shows; `key` goes under an
    // exported diagram.
    DiagramControls(StageTableWidget *shown, const QList<LegendEntry> &key, QWidget *parent = nullptr);

    QComboBox *layoutSwitch;
    GenericButton Copy;
    GenericButton Export;

    // The whole diagram in the layout shown, with the legend and the
    // statistics line, as the files are written.
    DiagramDocument document() const;

    // The settings key of the layout.
    static const char *const LayoutKey;

public slots:
    void setDiagramLayout(DiagramLayout layout);
    void copyDiagram();
    // Asks for a file name, then exports.
    void exportDiagram();
    // Writes the whole diagram to `fileName`; on failure says why in a
    // message box and returns false, leaving any file there as it was.
    bool exportTo(const QString &fileName);

private:
    StageTableWidget *table;
    QList<LegendEntry> legend;
    QString lastFolder;
};
