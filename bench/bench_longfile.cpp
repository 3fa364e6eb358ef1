// Start on a long program in the window: 1 MiB of text in 65,000 lines, put
// into the editor as an opened file is (and left out of the time). Past the
// hundredth record every line is invalid, so the run marks some 64,900 lines
// red. What a user feels is how long the press of "Start Pipeline" holds the
// window before it returns to the event loop (BM_Window_StartLongFile), and
// with the paint that shows the marks (…_AndPaint: the press and every event
// it left). Each press is the first on the text, as after opening it: the
// model reads a program it has not read before.

#include "bench_gui.h"
#include "litewindow.h"
#include "programfiles.h"
#include "tavrinwindow.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 16 bytes a line: 65,000 lines are 1,040,000 bytes, just under 1 MiB.
QString longProgram(int lines)
{
    QString text;
    text.reserve(lines * 16);
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("add R%1 R%2 R%3\n")
                    .arg(i % 90 + 10, 2, 10, QLatin1Char('0'))
                    .arg(i % 7 + 1)
                    .arg(i % 8 + 1, 3, 10, QLatin1Char('0'));
    return text;
}

// Other shapes of a long file, each a line of at most 16 bytes unless said.
enum class Shape {
    // a record, then a comment line: past the hundredth record no two red
    // lines are neighbours, the worst case for the marks
    CommentsBetween,
    // an unknown mnemonic on every line
    AllInvalid,
    // a record, then an unknown mnemonic
    AlternatingInvalid,
    // 1,000 records of 1,000 bytes each
    LongLines,
    // the typical file with Windows line ends
    Crlf,
};

QString shapedProgram(Shape shape, int lines)
{
    const QString typical = longProgram(lines);
    switch (shape) {
    case Shape::CommentsBetween: {
        QString text;
        text.reserve(lines * 16);
        for (int i = 0; i < lines; ++i)
            text += i % 2 ? QStringLiteral("# comment %1\n").arg(i % 10000, 4, 10, QLatin1Char('0'))
                          : QStringLiteral("add R%1 R2 R003\n").arg(i % 90 + 10);
        return text;
    }
    case Shape::AllInvalid:
        return QString(typical).replace(QStringLiteral("add "), QStringLiteral("adx "));
    case Shape::AlternatingInvalid: {
        QString text;
        text.reserve(lines * 16);
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("%1 R%2 R2 R003\n")
                        .arg(i % 2 ? QStringLiteral("adx") : QStringLiteral("add"))
                        .arg(i % 90 + 10);
        return text;
    }
    case Shape::LongLines: {
        QString text;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("add R10 R2 R3 #") + QString(984, QLatin1Char('x')) + QLatin1Char('\n');
        return text;
    }
    case Shape::Crlf:
        return QString(typical).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    return typical;
}

// The row's program of `lines` lines: its second argument the shape, -1 the
// typical one.
QString programOf(const benchmark::State &state, int lines)
{
    return state.range(1) < 0 ? longProgram(lines) : shapedProgram(Shape(state.range(1)), lines);
}

// The window shown and painted, where only a run may happen, not the
// reveal's ticks.
template <class Window> std::unique_ptr<Window> shownWindow()
{
    auto w = std::make_unique<Window>(QCoreApplication::instance());
    w->pipeliningTable.timer.start(3600 * 1000, &w->pipeliningTable);
    BenchGui::showAndPaint(w->window);
    return w;
}

// `program` put into the window's editor as a file is opened (without the
// settings' recent list); false, the row skipped, when it is not taken.
template <class Window> bool open(Window &w, const QString &program, benchmark::State &state)
{
    if (w.programFiles->openUntitled(program))
        return true;
    state.SkipWithError("the program was not taken");
    return false;
}

template <class Window> void startLongFile(benchmark::State &state, bool paint)
{
    const QString program = programOf(state, int(state.range(0)));
    if (program.size() > 1024 * 1024) {
        state.SkipWithError("the program is longer than 1 MiB");
        return;
    }
    auto w = shownWindow<Window>();
    for (auto _ : state) {
        state.PauseTiming();
        if (!open(*w, program, state))
            return;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w->Start.gb->click();
        if (paint)
            QCoreApplication::processEvents();
    }
    state.counters["lines"] = w->instruction_editor.blockCount();
    state.counters["records"] = w->pipeliningTable.numValidInstructions;
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Window_StartLongFile(benchmark::State &state)
{
    startLongFile<TavrinWindow>(state, false);
}
// 2,000 and 5,000 lines as well, to see how the time grows with the file.
BENCHMARK(BM_Window_StartLongFile)
    ->Args({2000, -1})
    ->Args({5000, -1})
    ->Args({65000, -1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Window_StartLongFile_AndPaint(benchmark::State &state)
{
    startLongFile<TavrinWindow>(state, true);
}
BENCHMARK(BM_Window_StartLongFile_AndPaint)->Args({65000, -1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiteWindow_StartLongFile(benchmark::State &state)
{
    startLongFile<lite::TavrinLiteWindow>(state, false);
}
BENCHMARK(BM_LiteWindow_StartLongFile)->Args({65000, -1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The other shapes: 65,000 lines (1,000 of the long ones, 61,000 with
// Windows line ends, to stay within 1 MiB), the second argument the shape;
// a few presses a row, each row in a window of its own.
BENCHMARK(BM_Window_StartLongFile)
    ->ArgNames({"lines", "shape"})
    ->MinTime(0.01)
    ->Args({65000, int(Shape::CommentsBetween)})
    ->Args({65000, int(Shape::AllInvalid)})
    ->Args({65000, int(Shape::AlternatingInvalid)})
    ->Args({1000, int(Shape::LongLines)})
    ->Args({61000, int(Shape::Crlf)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Start on a long file, every line past the hundredth record red (left out
// of the time), then open another long file: how long opening it holds the
// window before it returns to the event loop. The second argument is the
// shape of both files, -1 the typical one; each opening follows a Start of
// its own, in one window all along, as a user goes from file to file.
void BM_Window_ReopenLongFile(benchmark::State &state)
{
    const QString first = programOf(state, int(state.range(0)));
    // another file of as many lines: the same shape, one line fewer
    const QString second = programOf(state, int(state.range(0)) - 1);
    auto w = shownWindow<TavrinWindow>();
    for (auto _ : state) {
        state.PauseTiming();
        if (!open(*w, first, state))
            return;
        QCoreApplication::processEvents();
        w->Start.gb->click();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!open(*w, second, state))
            return;
    }
    state.counters["lines"] = w->instruction_editor.blockCount();
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_Window_ReopenLongFile)
    ->ArgNames({"lines", "shape"})
    ->Args({65000, -1})
    ->Args({65000, int(Shape::CommentsBetween)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the row above: a bare QPlainTextEdit of the same size, with
// no marks, gutter or window, given the one long text, then the other.
void BM_PlainEditor_ReopenLongFile(benchmark::State &state)
{
    const QString first = longProgram(int(state.range(0)));
    const QString second = longProgram(int(state.range(0)) - 1);
    QPlainTextEdit editor;
    {
        TavrinWindow sized(QCoreApplication::instance());
        BenchGui::showAndPaint(sized.window);
        editor.resize(sized.instruction_editor.size());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BenchGui::showAndPaint(editor);
    for (auto _ : state) {
        state.PauseTiming();
        editor.setPlainText(first);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.setPlainText(second);
    }
    state.counters["lines"] = editor.blockCount();
}
BENCHMARK(BM_PlainEditor_ReopenLongFile)->Arg(65000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
