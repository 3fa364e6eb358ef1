#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <malloc.h>

#include "oddfiles.h"
#include "ownsettings.h"
#include "programfile.h"
#include "programfiles.h"
#include "recentfiles.h"
#include "soakconfig.h"
#include "windowdriver.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator, which takes malloc's place (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace WindowDriver;

// tavrin's window under a long, seeded random session of a user: editing,
// options, font slider, runs and clears, and now and then a file opened (a
// program, or a named pipe, a folder or /dev/zero, which are refused), with
// the table's clock ticking in between. After every action the window and
// its model must still agree.
class TestSoakTavrin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void randomSession();
    void startsKeepNoMemory();
};

void TestSoakTavrin::initTestCase()
{
    QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false");
    // Files opened go to the recent list: kept in a folder of this process.
    QVERIFY(!keepSettingsApart().isEmpty());
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_soak_tavrin");
    QSettings().clear();
}

namespace {

constexpr quint32 DefaultSeed = 20240611;
constexpr int DefaultActions = 2000;

// Program lines of every kind the editor may hold.
class LineMaker
{
public:
    explicit LineMaker(QRandomGenerator &generator)
        : rng(generator)
    {
    }

    int below(int n) { return int(rng.bounded(quint32(n))); }
    template <typename T> const T &pick(const QList<T> &list) { return list[below(int(list.size()))]; }

    // Few registers and labels, so that dependences, equal operands and
    // existing targets are common.
    QString reg() { return pick(QStringList{"R1", "R2", "R3", "R4", "$t0", "$t1", "$sp", "$ra"}); }
    QString label() { return pick(QStringList{"L1", "L2", "loop", "end", "nowhere", "LOOP"}); }
    QString sep() { return pick(QStringList{" ", "\t", ", ", ",", "  \t ", " , ", ",\t"}); }
    QString number() { return QString::number(int(rng.bounded(2001)) - 1000); }

    QString mnemonic(const QStringList &names)
    {
        QString m = pick(names);
        return below(5) == 0 ? m.toUpper() : m;
    }

    QString validLine()
    {
        QString line;
        switch (below(9)) {
        case 0:
        case 1:
            line = mnemonic({"add", "sub", "and", "or", "nor", "slt", "sltu", "sll", "srl", "mult", "div",
                             "addu", "subu", "multu", "divu"})
                   + " " + reg() + sep() + reg() + sep() + reg();
            break;
        case 2:
            line = mnemonic({"addi", "andi", "ori", "slti", "sltiu"}) + " " + reg() + sep() + reg() + sep()
                   + number();
            break;
        case 3:
            line = mnemonic({"lw", "lh", "lhu", "lbu", "ll", "sw", "sb", "sh", "sc"}) + " " + reg() + sep()
                   + QString::number(4 * below(8)) + "(" + reg() + ")";
            break;
        case 4:
            line = mnemonic({"beq", "bne"}) + " " + reg() + sep() + reg() + sep() + label();
            break;
        case 5:
            line = below(4) == 0 ? mnemonic({"jr"}) + " " + reg() : mnemonic({"j", "jal"}) + " " + label();
            break;
        case 6:
            line = mnemonic({"lui"}) + " " + reg() + sep() + number();
            break;
        default: {
            const QString l = label();
            line = pick(QStringList{l + ":", l, ":" + l});
            break;
        }
        }
        if (below(6) == 0)
            line += pick(QStringList{"  # note", "\t# ünïcødé ✓", "#", " # 日本語"});
        return line;
    }

    QString invalidLine()
    {
        static const QStringList bad{"lw R1 (R2)",
                                     "add R1 R2",
                                     "add",
                                     "beq R1 R2",
                                     "j",
                                     "lui",
                                     "sw R1 R2",
                                     "addi R1 R2 R3 R4",
                                     "ädd R1 R2 R3",
                                     "Ω ∑ ∫",
                                     "日本語 の 行",
                                     "lw R1 4(R²)",
                                     "🙂 beq R1 R1 L1",
                                     "add\tR1,,R2,\t,R3",
                                     ",,,",
                                     "\t\t",
                                     "    ",
                                     "(",
                                     ")",
                                     "4(",
                                     "lw R1 4(R2",
                                     "jr",
                                     "L1: add R1 R2 R3",
                                     "beq R1 R1 L1 L2",
                                     "label with spaces",
                                     "\u00a0add R1 R2 R3",
                                     "add R1\u3000R2 R3"};
        if (below(3) == 0)
            return noise(1 + below(40));
        return pick(bad);
    }

    QString line() { return below(3) == 0 ? invalidLine() : validLine(); }

    // Thousands of characters on one line: long labels, long comments,
    // operands repeated, or noise with tabs and commas.
    QString longLine()
    {
        const int n = 1000 + below(3000);
        switch (below(5)) {
        case 0:
            return QString(n, QChar('x')) + ":";
        case 1:
            return "beq R1 R1 " + QString(n, QChar('L'));
        case 2:
            return validLine() + " # " + noise(n);
        case 3: {
            QString s = "add";
            while (s.size() < n)
                s += sep() + reg();
            return s;
        }
        default:
            return noise(n);
        }
    }

    QString noise(int n)
    {
        static const QString alphabet = QStringLiteral("abcXYZ019 \t,,()$#:_-äöüßΩ∑日本語€\u00a0");
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s += alphabet[below(int(alphabet.size()))];
        return s;
    }

    // Short programs that send the schedule down each branch and jump path.
    QStringList branchSnippet()
    {
        static const QList<QStringList> snippets{
            {"beq R1 R1 L1", "add R2 R3 R4", "L1:", "sub R5 R6 R7"},                // taken forward
            {"beq R1 R2 L1", "add R2 R3 R4", "L1:", "sub R5 R6 R7"},                // not taken
            {"bne R1 R2 L1", "add R2 R3 R4", "or R1 R2 R3", "L1:", "sub R5 R6 R7"}, // bne taken
            {"bne R1 R1 L1", "add R2 R3 R4", "L1:", "sub R5 R6 R7"},                // bne not taken
            {"loop:", "add R1 R1 R2", "beq R1 R1 loop"},                            // endless loop back
            {"L2:", "lw R1 0(R2)", "bne R1 R3 L2", "sw R1 4(R2)"},                  // load feeding a branch
            {"add R1 R2 R3", "beq R1 R4 end", "sub R5 R6 R7",
             "end:", "or R1 R2 R3"},                                     // arithmetic feeding a branch
            {"j L1", "add R2 R3 R4", "L1:", "sub R5 R6 R7"},             // jump forward
            {"L1:", "add R2 R3 R4", "j L1"},                             // jump back
            {"add R1 R2 R3", "j nowhere", "sub R5 R6 R7"},               // jump to a missing label
            {"beq R1 R1 nowhere", "add R1 R2 R3"},                       // branch to a missing label
            {"jal L1", "add R2 R3 R4", "L1:", "jr $ra", "sub R5 R6 R7"}, // call and return
            {"beq R1 R1 L1", "j L2", "L2:", "add R2 R3 R4", "L1:", "sub R1 R2 R3"}, // jump on the wrong path
            {"beq R1 R1 L1", "L1:", "add R2 R3 R4"},                                // target right behind
            {"add R1 R2 R3", "L3:", "sub R4 R5 R6", "beq R1 R1 L3"}, // last record branches back
            {"beq R1 R1 L1", "beq R2 R2 L2", "L1:", "bne R1 R2 L2", "L2:", "add R1 R2 R3"},
            {"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7", "and R8 R9 R10", "beq R3 R5 L1", "or R11 R12 R13",
             "L1:", "sw R3 4(R2)"},                 // reordering around a branch
            {"lw", "beq R1 R1 lw", "add R1 R2 R3"}, // a label named like a mnemonic
        };
        return pick(snippets);
    }

private:
    QRandomGenerator &rng;
};

// Nothing in the window may be in the middle of anything once an action is
// over: the model and what the window shows must agree.
QString windowFault(TavrinWindow &w)
{
    PipeliningTable &t = w.pipeliningTable;
    if (w.instruction_editor.isReadOnly())
        return "editor left read-only";
    if (t.maxCycle < 1 || t.maxCycle > Bounds::Cycles)
        return QString("model column count %1 outside 1..%2").arg(t.maxCycle).arg(Bounds::Cycles);
    if (t.ptable->columnCount() != t.maxCycle)
        return QString("table shows %1 columns, model says %2").arg(t.ptable->columnCount()).arg(t.maxCycle);
    if (t.ptable->rowCount() != StageTableWidget::StageRows)
        return QString("table has %1 rows").arg(t.ptable->rowCount());
    if (w.BranchPrediction->isChecked() && w.DelayedBranch->isChecked())
        return "both branch boxes ticked";
    if (w.BranchPrediction->isChecked() != t.branchprediction)
        return QString("Branch Prediction box %1, model %2")
            .arg(w.BranchPrediction->isChecked())
            .arg(t.branchprediction);
    if (w.DelayedBranch->isChecked() != t.delayedbranch)
        return QString("Delayed Branch box %1, model %2")
            .arg(w.DelayedBranch->isChecked())
            .arg(t.delayedbranch);
    if (w.Forwarding->isChecked() != t.forwarding)
        return "Forwarding box and model disagree";
    if (w.Dependence->isChecked() != t.datadependence)
        return "Dependence Detection box and model disagree";
    if (t.mainfontsize != w.slider.value())
        return QString("font size %1, slider %2").arg(t.mainfontsize).arg(w.slider.value());
    if (t.Cycle < -1 || t.Cycle >= t.maxCycle)
        return QString("reveal cursor %1 outside -1..%2").arg(t.Cycle).arg(t.maxCycle - 1);
    // Nothing is shown beyond the reveal cursor; while revealing, what is
    // shown is the model's table.
    for (int c = 0; c < t.ptable->columnCount(); ++c)
        for (int s = 0; s < StageTableWidget::StageRows; ++s) {
            const QTableWidgetItem *item = t.ptable->item(s, c);
            if (c > t.Cycle && item)
                return QString("cell (%1, %2) filled beyond the reveal cursor %3").arg(s).arg(c).arg(t.Cycle);
            if (t.timerON && c <= t.Cycle && (!item || item->text() != t.cellText(s, c)))
                return QString("cell (%1, %2) shows '%3', model holds '%4'")
                    .arg(s)
                    .arg(c)
                    .arg(item ? item->text() : QString("<none>"), t.cellText(s, c));
        }
    if (w.instructionResult.isVisible() && !w.Dependence->isChecked())
        return "rearranged listing shown without Dependence Detection";
    return QString();
}

// Types text key by key; characters beyond ASCII arrive as a keyboard
// layout would send them, as text with no key code of their own.
void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\t' || (c.unicode() >= 0x20 && c.unicode() < 0x7f)) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }
}

void typeLines(QWidget *widget, const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        typeText(widget, lines[i]);
    }
}

QString shortened(const QString &s)
{
    QString t = s.left(40);
    t.replace('\t', "\\t");
    return s.size() > 40 ? t + QString("...(%1 chars)").arg(s.size()) : t;
}

} // namespace

void TestSoakTavrin::randomSession()
{
    const quint32 seed = soak::seedFromEnvironment("TAVRIN_SOAK_SEED", DefaultSeed);
    const int actions = soak::actionsFromEnvironment("TAVRIN_SOAK_ACTIONS", DefaultActions);
    QRandomGenerator rng(seed);
    LineMaker make(rng);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    takeOverClock(t);
    QTest::failOnWarning(
        QRegularExpression("QObject::connect|QFont::setPointSize|QTableWidget|out of range"));
    InstructionEditor &ed = w.instruction_editor;
    QCheckBox *const boxes[] = {w.Forwarding, w.BranchPrediction, w.DelayedBranch, w.Dependence};

    // What a user may try to open: a program, and what is no file at all.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const OddFiles odd(folder.path());
    QVERIFY(odd.ok());
    const QString program = folder.filePath("soak.s");
    const QString programText = "lw R1 0(R2)\r\nadd R3 R1 R4\r\nbeq R3 R1 L1\r\nsub R5 R6 R7\r\nL1:\r\n";
    QVERIFY(ProgramFile::write(program, programText).isEmpty());
    const QStringList openable{program, odd.fifo, odd.folder, odd.zero};
    ProgramFiles &files = *w.programFiles;
    QString toOpen;
    QStringList shown; // messages of the window
    files.chooseFileToOpen = [&](QWidget *, const QString &) { return toOpen; };
    files.askToSave = [](QWidget *, const QString &) { return QMessageBox::Discard; };
    files.showError = [&](QWidget *, const QString &message) { shown << message; };
    int opens = 0;

    QStringList recent; // the last actions, for the report
    int step = 0;
    int mostLines = 0;
    int longestLine = 0;
    int ticks = 0;
    QSet<int> sliderValues;
    QSet<QString> boxStates; // box name + state it was left in
    QMap<QString, int> done;

    auto note = [&](const QString &kind, const QString &what) {
        ++done[kind];
        recent.append(QString("#%1 %2").arg(step).arg(what));
        if (recent.size() > 12)
            recent.removeFirst();
    };
    auto check = [&]() {
        mostLines = qMax(mostLines, ed.blockCount());
        for (QTextBlock b = ed.document()->begin(); b.isValid(); b = b.next())
            longestLine = qMax(longestLine, b.length());
        sliderValues.insert(w.slider.value());
        const QString fault = windowFault(w);
        if (!fault.isEmpty())
            return QString(
                       "%1 after action %2 (seed %3; rerun with TAVRIN_SOAK_SEED=%3)\nlast actions:\n  %4")
                .arg(fault)
                .arg(step)
                .arg(seed)
                .arg(recent.join("\n  "));
        return QString();
    };
    auto cursorAtLine = [&](int line, bool end = false) {
        QTextCursor c(ed.document()->findBlockByNumber(line));
        if (end)
            c.movePosition(QTextCursor::EndOfBlock);
        ed.setTextCursor(c);
    };
    auto paste = [&](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(&ed, Qt::Key_V, Qt::ControlModifier);
    };
    // A new line at the end of the program, pasted or typed.
    auto appendLines = [&](const QStringList &lines, bool typed) {
        QTest::keyClick(&ed, Qt::Key_End, Qt::ControlModifier);
        if (!ed.document()->isEmpty())
            QTest::keyClick(&ed, Qt::Key_Return);
        if (typed)
            typeLines(&ed, lines);
        else
            paste(lines.join('\n'));
    };

    QVERIFY2(check().isEmpty(), qPrintable(check()));
    for (step = 1; step <= actions; ++step) {
        const int lines = ed.blockCount();
        // Now and then a long program, and a sweep of the slider end to end.
        if (step % 500 == 250 || (step == actions && mostLines < 150)) {
            QStringList more;
            while (lines + more.size() < 150 + make.below(10))
                more += make.below(4) == 0 ? make.branchSnippet() : QStringList{make.line()};
            appendLines(more, false);
            note("fill", QString("paste %1 lines up to %2").arg(more.size()).arg(ed.blockCount()));
        } else if (step % 100 == 60) {
            // By Open, a drop or Recent, in turn.
            toOpen = openable[opens % openable.size()];
            const int way = (opens / int(openable.size())) % 3;
            ++opens;
            const QString before = ed.toPlainText();
            shown.clear();
            if (way == 0) {
                QTest::mouseClick(files.Open.gb, Qt::LeftButton);
            } else if (way == 1) {
                QMimeData mime;
                mime.setUrls({QUrl::fromLocalFile(toOpen)});
                const QPoint at = ed.viewport()->rect().center();
                QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(ed.viewport(), &enter);
                QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(ed.viewport(), &dropped);
            } else {
                QSettings settings;
                RecentFiles::add(settings, toOpen);
                emit files.recentMenu->aboutToShow();
                // The entry of this file, whatever else the list holds.
                for (QAction *a : files.recentMenu->actions())
                    if (a->data().toString() == toOpen) {
                        a->trigger();
                        break;
                    }
            }
            const bool regular = toOpen == program;
            note(regular ? "open" : "refuse", QString("open %1 by %2").arg(toOpen).arg(way));
            const QString fault =
                regular ? (ed.toPlainText() == "lw R1 0(R2)\nadd R3 R1 R4\nbeq R3 R1 L1\nsub R5 R6 R7\nL1:\n"
                                   && shown.isEmpty()
                               ? QString()
                               : "the program file did not open: " + shown.join(' '))
                        : (shown.size() == 1 && shown[0].startsWith("Cannot open “" + toOpen + "”: ")
                                   && ed.toPlainText() == before && odd.waits() == 0
                               ? QString()
                               : "not refused as it should be: " + shown.join(' '));
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QString("%1 (action %2, seed %3)").arg(fault).arg(step).arg(seed)));
        } else if (step % 500 == 100) {
            QTest::keyClick(&w.slider, Qt::Key_Home);
            note("slider", "slider Home");
            for (int v = 1; v <= w.slider.maximum(); ++v) {
                const QString fault = check();
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                QTest::keyClick(&w.slider, Qt::Key_Right);
                note("slider", QString("slider Right to %1").arg(w.slider.value()));
            }
        } else {
            int kind = make.below(100);
            // Long programs shrink rather than grow: 150 lines are reached by
            // the fills above, and left again within a few dozen actions.
            if (kind < 30 && lines > 30 + make.below(100))
                kind = lines > 120 && make.below(8) == 0 ? 37 : 30;
            if (kind < 12) {
                const QString line = make.line();
                appendLines({line}, true);
                note("type", "type at end: " + shortened(line));
            } else if (kind < 18) {
                const int at = make.below(lines);
                const QString line = make.line();
                cursorAtLine(at);
                typeText(&ed, line);
                QTest::keyClick(&ed, Qt::Key_Return);
                note("type", QString("type before line %1: %2").arg(at).arg(shortened(line)));
            } else if (kind < 22) {
                const QStringList snippet = make.branchSnippet();
                appendLines(snippet, make.below(2) == 0);
                note("snippet", "add " + shortened(snippet.join(" / ")));
            } else if (kind < 25) {
                const QString line = make.longLine();
                appendLines({line}, false);
                note("long", "paste long line " + shortened(line));
            } else if (kind < 27) {
                // A long line typed key by key, as far as the budget allows.
                const QString line = make.noise(60 + make.below(60));
                appendLines({line}, true);
                note("long", "type " + shortened(line));
            } else if (kind < 34) {
                const int at = make.below(lines);
                QTextCursor c(ed.document()->findBlockByNumber(at));
                c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
                if (!c.atEnd())
                    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                ed.setTextCursor(c);
                QTest::keyClick(&ed, make.below(2) ? Qt::Key_Delete : Qt::Key_Backspace);
                note("delete", QString("delete line %1 of %2").arg(at).arg(lines));
            } else if (kind < 37) {
                const int at = make.below(lines);
                const int n = 1 + make.below(30);
                cursorAtLine(at, true);
                for (int i = 0; i < n; ++i)
                    QTest::keyClick(&ed, Qt::Key_Backspace);
                note("delete", QString("%1 backspaces at end of line %2").arg(n).arg(at));
            } else if (kind < 38) {
                QTest::keyClick(&ed, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(&ed, Qt::Key_Delete);
                note("delete", "select all, delete");
            } else if (kind < 40) {
                QTest::keyClick(&ed, Qt::Key_Z, Qt::ControlModifier);
                note("undo", "undo");
            } else if (kind < 55) {
                QCheckBox *box = boxes[make.below(4)];
                tickBox(box);
                boxStates.insert(box->text() + (box->isChecked() ? " on" : " off"));
                note("box",
                     QString("click %1, now %2").arg(box->text()).arg(box->isChecked() ? "on" : "off"));
            } else if (kind < 62) {
                static const Qt::Key keys[] = {Qt::Key_Left,     Qt::Key_Right, Qt::Key_PageUp,
                                               Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End};
                if (make.below(3) == 0) {
                    w.slider.setValue(make.below(w.slider.maximum() + 1));
                } else {
                    QTest::keyClick(&w.slider, keys[make.below(6)]);
                }
                note("slider", QString("slider to %1").arg(w.slider.value()));
            } else if (kind < 74) {
                pressStart(w);
                note("start", "Start Pipeline");
            } else if (kind < 79) {
                QTest::mouseClick(w.Clear.gb, Qt::LeftButton);
                note("clear", "Clear Table");
            } else {
                // Long enough to reach the end of the reveal, and beyond.
                const int n = make.below(t.maxCycle + 3);
                tick(t, n);
                ticks += n;
                note("ticks", QString("%1 ticks").arg(n));
            }
        }
        // The clock keeps running between the user's actions.
        const int between = make.below(3);
        tick(t, between);
        ticks += between;
        if (step % 50 == 0)
            QCoreApplication::processEvents(); // paint what changed; the table's real clock is far away

        const QString fault = check();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    qInfo().noquote() << QString("seed %1: %2 actions, %3 ticks, at most %4 lines, longest line %5 chars")
                             .arg(seed)
                             .arg(actions)
                             .arg(ticks)
                             .arg(mostLines)
                             .arg(longestLine);
    QStringList kinds;
    for (auto it = done.cbegin(); it != done.cend(); ++it)
        kinds << QString("%1 %2").arg(it.key()).arg(it.value());
    qInfo().noquote() << "actions by kind:" << kinds.join(", ");

    // The session reached what it was meant to reach.
    if (actions >= DefaultActions) {
        QVERIFY(mostLines >= 150);
        QVERIFY(longestLine >= 1000);
        QCOMPARE(sliderValues.size(), w.slider.maximum() + 1);
        QCOMPARE(boxStates.size(), 8);
        for (const char *kind :
             {"type", "snippet", "long", "delete", "start", "clear", "ticks", "open", "refuse"})
            QVERIFY2(done.value(kind) > 0, kind);
    }
}

namespace {

// Bytes the heap holds for the program now.
qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

} // namespace

// Starts of one program, one after another as a user presses the button,
// with a little of the table revealed in between: after the first thousand
// a Start keeps nothing, so the heap in use after 3,000 is that after 1,000.
// (It once kept 0.85 KB each: every paint of the clicked button and of the
// marked header section named a new entry of the style's pixmap cache.)
void TestSoakTavrin::startsKeepNoMemory()
{
    constexpr int First = 1000, Last = 3000;
    // Room for the heap's own bookkeeping, not for anything a Start keeps:
    // 0.85 KB a Start would be 1.7 MB.
    constexpr qint64 Slack = 64 * 1024;
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    takeOverClock(w.pipeliningTable);
    typeProgram(w, {"lw R1 0(R2)", "add R3 R1 R4", "bogus line", "beq R3 R1 L1", "sub R5 R6 R7",
                    "L1:", "or R8 R9 R10"});
    tickBox(w.Dependence);
    tickBox(w.Forwarding);
    qint64 atFirst = 0;
    for (int start = 1; start <= Last; ++start) {
        pressStart(w);
        tick(w.pipeliningTable, start % 4);
        if (start % 50 == 0)
            QCoreApplication::processEvents(); // paint what changed
        if (start == First)
            atFirst = heapInUse();
    }
    const qint64 atLast = heapInUse();
    qInfo().noquote() << QString(
                             "heap in use after %1 Starts: %2 bytes; after %3: %4 bytes (%5 bytes a Start)")
                             .arg(First)
                             .arg(atFirst)
                             .arg(Last)
                             .arg(atLast)
                             .arg(double(atLast - atFirst) / (Last - First), 0, 'f', 1);
    QVERIFY2(atLast - atFirst < Slack, qPrintable(QString("%1 bytes more").arg(atLast - atFirst)));
}

QTEST_MAIN(TestSoakTavrin)
#include "tst_soak_tavrin.moc"
