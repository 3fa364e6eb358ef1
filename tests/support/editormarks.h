#pragma once

#include <QImage>
#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <utility>

#include "instructioneditor.h"

// The red marks of tavrin's editor as a user meets them: the lines the
// editor holds for invalid, the marks it has handed its text control for
// painting, and the red and dark pixels painted on a line.

namespace EditorMarks {

inline bool isBlankLine(const QTextBlock &b)
{
    return b.text().trimmed().isEmpty();
}

// Every line with text on it that the editor shows as invalid.
inline QList<int> redLines(const InstructionEditor *editor)
{
    QList<int> red;
    for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
        if (!isBlankLine(b) && editor->isMarkedInvalid(b.blockNumber()))
            red << b.blockNumber();
    return red;
}

// The first and last line the viewport shows, wholly or in part.
inline std::pair<int, int> linesInView(const QPlainTextEdit *editor)
{
    const int height = editor->viewport()->height();
    const int first = editor->cursorForPosition(QPoint(0, 0)).blockNumber();
    const int last = editor->cursorForPosition(QPoint(0, height - 1)).blockNumber();
    return {first, last};
}

// The red marks the text control was handed, by the lines they cover: a
// selection by its range, a cursor alone by its line.
inline QList<std::pair<int, int>> handedRedStretches(const QPlainTextEdit *editor)
{
    QList<std::pair<int, int>> stretches;
    const QTextDocument *doc = editor->document();
    for (const QTextEdit::ExtraSelection &s : editor->extraSelections()) {
        if (!s.format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        stretches.append({doc->findBlock(s.cursor.selectionStart()).blockNumber(),
                          doc->findBlock(s.cursor.selectionEnd()).blockNumber()});
    }
    return stretches;
}

// Whether line `line` is painted red by the marks the text control holds.
inline bool handedRed(const QPlainTextEdit *editor, int line)
{
    const QTextBlock b = editor->document()->findBlockByNumber(line);
    const int start = b.position();
    const int end = b.position() + b.length() - 1;
    for (const QTextEdit::ExtraSelection &s : editor->extraSelections()) {
        if (!s.format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        const bool covers = s.cursor.hasSelection()
                                ? s.cursor.selectionStart() <= start && s.cursor.selectionEnd() >= end
                                : b.contains(s.cursor.position());
        if (covers)
            return true;
    }
    return false;
}

// Pixels of the editor's viewport, as painted, in line `block`'s rectangle:
// how many are red and how many dark (black text), the text cursor's bar
// left out.
struct Ink {
    int red = 0, dark = 0;
};
inline Ink inkOf(const QPlainTextEdit *editor, const QImage &shot, const QTextBlock &block)
{
    const QRect line = editor->cursorRect(QTextCursor(block));
    const QRect caret = editor->cursorRect().adjusted(-1, 0, 1, 0);
    Ink ink;
    const qreal dpr = shot.devicePixelRatio();
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = 0; x < editor->viewport()->width(); ++x) {
            const QPoint p(int(x * dpr), int(y * dpr));
            if (!shot.rect().contains(p) || caret.contains(x, y))
                continue;
            const QColor c = shot.pixelColor(p);
            if (c.red() > 160 && c.green() < 90 && c.blue() < 90)
                ++ink.red;
            else if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                ++ink.dark;
        }
    return ink;
}

// What is wrong with the editor's view, as painted now, against `red` (the
// lines with text that are invalid, in order): every whole line in view
// painted red exactly when it is invalid, and so marked by what the text
// control holds; and none of the marks the text control holds lies more
// than ten screens from the view, so that a long file's marks are not laid
// out all at once. Empty when all holds.
inline QStringList viewFaults(QPlainTextEdit *editor, const QList<int> &red)
{
    QStringList faults;
    editor->viewport()->repaint();
    const QImage shot = editor->viewport()->grab().toImage();
    const auto [first, last] = linesInView(editor);
    int seen = 0;
    for (int n = first; n <= last; ++n) {
        const QTextBlock b = editor->document()->findBlockByNumber(n);
        const QRect line = editor->cursorRect(QTextCursor(b));
        if (isBlankLine(b) || line.top() < 0 || line.bottom() >= editor->viewport()->height())
            continue;
        ++seen;
        const bool invalid = std::binary_search(red.cbegin(), red.cend(), n);
        const Ink ink = inkOf(editor, shot, b);
        const bool painted = invalid ? ink.red > 0 && ink.dark == 0 : ink.red == 0 && ink.dark > 0;
        if (!painted)
            faults << QStringLiteral("line %1 (%2) painted with %3 red and %4 dark pixels")
                          .arg(n + 1)
                          .arg(invalid ? "invalid" : "valid")
                          .arg(ink.red)
                          .arg(ink.dark);
        if (handedRed(editor, n) != invalid)
            faults << QStringLiteral("line %1 (%2) %3 among the marks to paint")
                          .arg(n + 1)
                          .arg(invalid ? "invalid" : "valid")
                          .arg(invalid ? "missing" : "found");
    }
    if (seen < 5)
        faults << QStringLiteral("only %1 lines in view, %2 to %3").arg(seen).arg(first + 1).arg(last + 1);
    const int reach = 10 * (last - first + 1);
    int far = 0;
    QString farthest;
    for (const auto &[from, to] : handedRedStretches(editor))
        if (to < first - reach || from > last + reach) {
            ++far;
            farthest = QStringLiteral("lines %1 to %2").arg(from + 1).arg(to + 1);
        }
    if (far > 0)
        faults << QStringLiteral("%1 marks to paint far from the view (lines %2 to %3), the last of them %4")
                      .arg(far)
                      .arg(first + 1)
                      .arg(last + 1)
                      .arg(farthest);
    return faults;
}

} // namespace EditorMarks
