#pragma once

#include <QPlainTextEdit>
#include <QString>

class QPaintEvent;
class QResizeEvent;
class QTextDocument;
class InstructionEditorBase;

// The gutter of line numbers at the editor's left edge.
class LineNumberArea : public QWidget
{
    Q_OBJECT
public:
    explicit LineNumberArea(InstructionEditorBase *editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    InstructionEditorBase *instrEditor;
};

// The program editor both pipeline programs share: line-number gutter,
// tint of the cursor's line, and the handover of the document and its line
// count when a run starts. What an editor does on top (marking invalid
// lines) lives in the build's own InstructionEditor.
class InstructionEditorBase : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit InstructionEditorBase(QWidget *parent = nullptr);

    void lineNumberAreaPaintEvent(QPaintEvent *event);
    int lineNumberAreaWidth();

    // Part of the editor's interface; nothing fills or reads it.
    QString TextContent;

signals:
    void SignalNumberofLines(int);
    void SignalTextContent(QTextDocument *);

public slots:
    // The window wires these two to the start button and the table. The
    // order matters: the table stores the document first and starts the run
    // on the line count.
    void MakeUneditable();
    // Editable again once the animation has stopped; all the reduced build's
    // editor does.
    virtual void MakeEditable();

protected:
    void resizeEvent(QResizeEvent *e) override;

private slots:
    void updateLineNumberAreaWidth(int newBlockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(const QRect &rect, int dy);
    int MaxNumberofLines();

private:
    QWidget *lineNumberArea;
};
