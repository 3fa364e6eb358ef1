/*
 * Shows one exercise in a window of its own and takes the student's work on it. Opening reads the
 * file, settles the student's identifier, puts that student's variant in the main window's editor
 * and then rebuilds the middle of the window for the kind of exercise. The exercise, the
 * identifier and, for a prediction, the expected table are kept from then on, and checking and
 * saving work from them. Opening must therefore come first. The answer to save, and the one graded
 * for the kinds other than prediction, is put together in one place.
 */
#include "exercisewindow.h"

#include "besideplacement.h"
#include "pipelinewindowframe.h"
#include "programfile.h"
#include "programfiles.h"
#include "variant.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Backgrounds check() gives a predict cell: green when right, red when wrong.
const QColor rightBackground(200, 240, 200);
const QColor wrongBackground(255, 200, 200);

} // namespace

ExerciseWindow::ExerciseWindow(QWidget *mainWindow, ProgramFiles *programFiles, QPlainTextEdit *programEditor,
                               ExerciseBuild build, std::function<void(const RunOptions &)> options,
                               std::function<void()> revealRun)
    : QWidget(mainWindow, Qt::Window)
    , title(new QLabel(this))
    , task(new QLabel(this))
    , results(new QListWidget(this))
    , summary(new QLabel(this))
    , files(programFiles)
    , editor(programEditor)
    , windowBuild(build)
    , setOptions(std::move(options))
    , startRun(std::move(revealRun))
    , mode(new QWidget(this))
{
    setWindowTitle(tr("Exercise"));
    // Closing this window does not count towards quitting the application when its last window
    // closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    title->setFont(big);
    title->setWordWrap(true);
    task->setWordWrap(true);
    task->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The task and the title come from the exercise file; as plain text, any markup in them is
    // shown as typed instead of being rendered.
    task->setTextFormat(Qt::PlainText);
    title->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    results->setWordWrap(true);
    results->setMinimumHeight(80);

    PipelineWindowFrame::setUpButton(Check, tr("Check"));
    PipelineWindowFrame::setUpButton(Reveal, tr("Reveal"));
    PipelineWindowFrame::setUpButton(SaveAnswer, tr("Save Answer"));
    // The buttons are members, not heap objects. They are destroyed before the QWidget base and
    // take themselves off its list of children then, so the parent does not delete them a second
    // time.
    Check.setParent(this);
    Reveal.setParent(this);
    SaveAnswer.setParent(this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(&Check);
    buttons->addWidget(&Reveal);
    buttons->addWidget(&SaveAnswer);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(task);
    // The stretch of 1 gives spare height to the part that build() fills.
    layout->addWidget(mode, 1);
    layout->addLayout(buttons);
    layout->addWidget(summary);
    layout->addWidget(results);

    QObject::connect(Check.gb, &QPushButton::clicked, this, &ExerciseWindow::check);
    QObject::connect(Reveal.gb, &QPushButton::clicked, this, &ExerciseWindow::reveal);
    QObject::connect(SaveAnswer.gb, &QPushButton::clicked, this, &ExerciseWindow::saveAnswer);

    chooseExercise = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, tr("Open Exercise"), QString(),
                                            tr("Exercises (*.toml);;All files (*)"));
    };
    chooseAnswerFile = [](QWidget *parent, const QString &suggested) {
        return QFileDialog::getSaveFileName(parent, tr("Save Answer"), suggested);
    };
    askStudent = [](QWidget *parent) {
        return QInputDialog::getText(parent, tr("Exercise"),
                                     tr("Each student has a program of their own. Your identifier:"));
    };
    showError = [](QWidget *parent, const QString &message) {
        QMessageBox::warning(parent, tr("Exercise"), message);
    };
    resize(560, 640);
}

void ExerciseWindow::chooseAndOpen()
{
    // A cancelled file dialog gives an empty path, and nothing is opened.
    const QString path = chooseExercise(parentWidget());
    if (!path.isEmpty())
        open(path);
}

// Everything that can refuse (the file, the build, the identifier, the program being edited) comes
// before the first change to current, who or the table, so a false return leaves the exercise
// already open in place. Keep new checks above that point.
bool ExerciseWindow::open(const QString &path, const QString &student)
{
    const ExerciseFile::ReadResult read = ExerciseFile::read(path);
    if (!read.ok) {
        // The message belongs to the main window, since this one may not be on screen yet.
        showError(parentWidget(), read.error);
        return false;
    }
    const Exercise &e = read.exercise;
    if (e.build != windowBuild) {
        showError(parentWidget(), e.build == ExerciseBuild::Lite
                                      ? tr("This exercise is for tavrin-lite, the reduced build.")
                                      : tr("This exercise is for tavrin, the full build."));
        return false;
    }
    QString id = student;
    if (id.isEmpty() && e.hasVariants())
        id = askStudent(parentWidget()).trimmed();
    // An identifier passed in is checked even when the exercise has no variants. One that is
    // missing although variants need it, as after a cancelled prompt, is checked too.
    if (e.hasVariants() || !id.isEmpty()) {
        const QString problem = studentIdProblem(id);
        if (!problem.isEmpty()) {
            // The problem is a phrase without capital or full stop: "too long" would be shown as
            // "Too long."
            showError(parentWidget(), problem.left(1).toUpper() + problem.mid(1) + QLatin1Char('.'));
            return false;
        }
    }
    const Variant variant = variantFor(e, id);
    // the editor's text is asked about before it is replaced
    if (!files->maySetAside())
        return false;
    // saved or given up: not asked about a second time
    editor->document()->setModified(false);
    // the boxes first: a box ticked re-runs what the table holds, and the
    // program opened after them clears it, so the table shows nothing of the
    // exercise's run until the student asks for it
    if (setOptions)
        setOptions(fixedOptions(e.options));
    files->openUntitled(variant.program, e.id + QStringLiteral(".s"));
    // A copy, as e refers into read, which is gone when this call returns. build() reads current
    // and who, so both are set before it.
    current = e;
    who = id;
    build();
    // Size and place are worked out only when the window is coming up; opening another exercise in
    // a visible window leaves it where the user put it.
    if (!isVisible()) {
        // as wide as the room beside the main window allows, within reason
        const QWidget *main = parentWidget();
        const QRect screen = main->screen() ? main->screen()->availableGeometry() : QRect();
        // The wider of the gaps right and left of the main window, less a margin. On a screen from
        // 0 to 1919 with the main window from 100 to 1299 the gaps are 620 and 100, so room is 596
        // and the width 596. The bounds below keep the result between 360 and 600.
        const int room =
            qMax(screen.right() - main->frameGeometry().right(), main->frameGeometry().left() - screen.left())
            - 24;
        resize(qBound(360, room, 600), height());
        BesidePlacement::place(this, parentWidget(), {editor});
    }
    show();
    raise();
    return true;
}

// Empties the middle part for the next exercise. The pointers to its widgets are reset with it, as
// setClassOfCurrent() tests cells and submission() walks figures.
void ExerciseWindow::clearMode()
{
    // A widget takes a new layout only once the old one is gone. Deleting the layout leaves the
    // widgets, which are children of mode, to the loop. That loop lists direct children only,
    // because deeper ones are deleted with their parents.
    delete mode->layout();
    for (QWidget *w : mode->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    cells = nullptr;
    colourClass = nullptr;
    figures.clear();
    figureForm = nullptr;
    results->clear();
    summary->clear();
}

void ExerciseWindow::build()
{
    clearMode();
    title->setText(current.title);
    // the file's lines are joined into paragraphs, which the window wraps itself
    static const QRegularExpression lineBreak(QStringLiteral("(?<!\n)\n(?!\n)"));
    // A single line break becomes a space and a blank line stays: "a\nb\n\nc" gives "a b\n\nc".
    // The replacement is done on a copy, so current.task keeps its own breaks.
    QString about = QString(current.task).replace(lineBreak, QStringLiteral(" "));
    if (!who.isEmpty())
        about += QStringLiteral("\n\n") + tr("Student: %1").arg(who);
    task->setText(about);
    auto *layout = new QVBoxLayout(mode);
    layout->setContentsMargins(0, 0, 0, 0);
    Reveal.setVisible(current.kind == ExerciseKind::Predict);

    if (current.kind == ExerciseKind::Predict) {
        // The expected table comes from running the student's variant here, from current and who.
        // The editor's text is not passed in, so editing the program later does not change what
        // check() compares with.
        key = predictKey(runVariant(current, who).table);
        cells = new QTableWidget(int(key.rows.size()), key.columns, mode);
        cells->setObjectName(QStringLiteral("predictCells"));
        cells->setVerticalHeaderLabels(key.rows);
        QStringList numbers;
        for (int c = 0; c < key.columns; ++c)
            numbers << QString::number(c + 1);
        cells->setHorizontalHeaderLabels(numbers);
        cells->horizontalHeader()->setDefaultSectionSize(48);
        // Each cell gets an item, even while empty: check() uses the items without testing for
        // null.
        for (int r = 0; r < key.rows.size(); ++r)
            for (int c = 0; c < key.columns; ++c)
                cells->setItem(r, c, new QTableWidgetItem);
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(tr("Colour class:"), mode);
        colourClass = new QComboBox(mode);
        // Entries follow the order of colourClasses(), because setClassOfCurrent() uses the picked
        // index as an index into that list.
        for (const ColourClass &k : colourClasses())
            colourClass->addItem(k.letter.isEmpty() ? k.name
                                                    : QStringLiteral("%1 (%2)").arg(k.name, k.letter));
        colourClass->setToolTip(tr("The colour class of the cell chosen; or type its letter after the text "
                                   "(F forwarded, X flushed, D delayed, P predicted)"));
        label->setBuddy(colourClass);
        row->addWidget(label);
        row->addWidget(colourClass);
        row->addStretch();
        layout->addWidget(cells, 1);
        layout->addLayout(row);
        // activated is sent for a pick by the user even when the entry is unchanged, so one class
        // can be given to several cells in turn.
        QObject::connect(colourClass, &QComboBox::activated, this, &ExerciseWindow::setClassOfCurrent);
        summary->setText(tr("Type each cell's instruction; Check marks them, Reveal plays the run."));
        return;
    }
    if (current.kind == ExerciseKind::Answer) {
        figureForm = new QFormLayout;
        // One field per check, in the same order: submission() pairs figures[i] with
        // current.checks[i], so leaving one out here would shift the names of those after it.
        for (const ExerciseCheck &c : current.checks) {
            auto *field = new QLineEdit(mode);
            field->setObjectName(figureName(c.figure));
            field->setMaxLength(32);
            figureForm->addRow(
                describeCheck(c).left(1).toUpper() + describeCheck(c).mid(1) + QLatin1Char(':'), field);
            figures << field;
        }
        layout->addLayout(figureForm);
        layout->addStretch();
        return;
    }
    auto *checks = new QLabel(mode);
    checks->setWordWrap(true);
    QStringList shown;
    // A hidden check is not announced to the student.
    for (const ExerciseCheck &c : current.checks)
        if (!c.hidden)
            shown << QStringLiteral("• ") + describeCheck(c);
    checks->setText(tr("Write the program in the editor. Check tests:") + QLatin1Char('\n')
                    + shown.join(QLatin1Char('\n')));
    layout->addWidget(checks);
    layout->addStretch();
}

void ExerciseWindow::setClassOfCurrent(int index)
{
    if (!cells || !cells->currentItem())
        return;
    QTableWidgetItem *item = cells->currentItem();
    QString text = item->text().trimmed();
    for (const ColourClass &k : colourClasses())
        if (!k.letter.isEmpty() && text.size() > 1 && text.endsWith(k.letter))
            text.chop(1);
    // A class is not written into a cell that has no text.
    if (text.isEmpty())
        return;
    // A class without a letter adds nothing, leaving the bare text. An index out of range gives a
    // default class, through value(), instead of failing.
    item->setText(text + colourClasses().value(index).letter);
}

// Gives key.columns entries whatever was typed, with an empty string for a blank cell, so the
// columns stay aligned with the key.
QStringList ExerciseWindow::typedRow(int row) const
{
    QStringList out;
    for (int c = 0; c < key.columns; ++c) {
        const QTableWidgetItem *item = cells->item(row, c);
        out << (item ? item->text().trimmed() : QString());
    }
    return out;
}

// Builds the answer in the form its kind needs: the typed table, lines of "name = value", or the
// program under comment lines naming the exercise and student. check() grades this for the last
// two kinds and saveAnswerTo() writes it for all, so a change here affects both.
QByteArray ExerciseWindow::submission() const
{
    if (current.kind == ExerciseKind::Predict) {
        QList<QStringList> typed;
        for (int r = 0; r < key.rows.size(); ++r)
            typed << typedRow(r);
        return predictSubmission(current, who, key.rows, typed).toUtf8();
    }
    if (current.kind == ExerciseKind::Answer) {
        QString out = QStringLiteral("exercise = \"%1\"\n").arg(current.id);
        if (!who.isEmpty())
            out += QStringLiteral("student = \"%1\"\n").arg(who);
        for (int i = 0; i < figures.size() && i < current.checks.size(); ++i) {
            const QString v = figures[i]->text().trimmed();
            bool number = false;
            v.toDouble(&number);
            if (number && !v.isEmpty())
                out += QStringLiteral("%1 = %2\n").arg(figureName(current.checks[i].figure), v);
        }
        return out.toUtf8();
    }
    QString out = QStringLiteral("# exercise: %1\n").arg(current.id);
    if (!who.isEmpty())
        out += QStringLiteral("# student: %1\n").arg(who);
    out += editor->toPlainText();
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return out.toUtf8();
}

void ExerciseWindow::check()
{
    if (current.id.isEmpty())
        return;
    results->clear();
    // Predictions are compared cell by cell with the stored key, without going through
    // submission().
    if (current.kind == ExerciseKind::Predict) {
        int right = 0;
        for (int r = 0; r < key.rows.size(); ++r)
            for (int c = 0; c < key.columns; ++c) {
                QTableWidgetItem *item = cells->item(r, c);
                const CheckResult result = checkCell(key, r, c, item->text());
                right += result.passed ? 1 : 0;
                item->setBackground(result.passed ? rightBackground : wrongBackground);
                // A right cell has its tooltip emptied, or the message of an earlier wrong attempt
                // would stay on it.
                item->setToolTip(result.passed ? QString() : result.message);
                if (!result.passed)
                    results->addItem(result.message);
            }
        // The total counts the blank cells too: 5 rows of 8 columns make 40.
        summary->setText(tr("%1 of %2 cells right").arg(right).arg(key.rows.size() * key.columns));
        return;
    }
    const Grade g = gradeSubmission(current, submission(), SubmissionContext{who, QString(), false});
    // Without a grade there is no score to show: the error takes the summary's place and the list,
    // cleared above, stays empty.
    if (!g.graded()) {
        summary->setText(g.error);
        return;
    }
    for (const CheckResult &r : g.results) {
        // a figure's own check says whether it is right, not what is
        const QString line = current.kind == ExerciseKind::Answer
                                 ? QStringLiteral("%1: %2").arg(r.name, r.passed ? tr("right") : tr("wrong"))
                                 : r.message;
        results->addItem((r.passed ? tr("passed: ") : tr("failed: ")) + line);
    }
    summary->setText(tr("%1 of %2 checks passed").arg(g.score).arg(g.outOf));
}

void ExerciseWindow::reveal()
{
    // The button is hidden for the other kinds, but this is a public slot, so the kind is tested
    // again. startRun may be empty.
    if (current.kind == ExerciseKind::Predict && startRun)
        startRun();
}

void ExerciseWindow::saveAnswer()
{
    if (current.id.isEmpty())
        return;
    // The suffix has to match the form submission() gives for the same kind.
    const QString suffix = current.kind == ExerciseKind::Predict  ? QStringLiteral(".tsv")
                           : current.kind == ExerciseKind::Answer ? QStringLiteral(".toml")
                                                                  : QStringLiteral(".s");
    // Suggests the student's identifier as the name, or the exercise's when there is no student:
    // "s12" with an answer exercise gives "s12.toml".
    const QString name = (who.isEmpty() ? current.id : who) + suffix;
    const QString path = chooseAnswerFile(this, name);
    if (!path.isEmpty())
        saveAnswerTo(path);
}

bool ExerciseWindow::saveAnswerTo(const QString &path)
{
    // write() returns the reason of a failure, and an empty string means the file was written. It
    // is handed text, so the UTF-8 bytes are turned back into a string first.
    const QString why = ProgramFile::write(path, QString::fromUtf8(submission()));
    if (!why.isEmpty()) {
        showError(this, ProgramFile::writeFailure(path, why));
        return false;
    }
    summary->setText(tr("Saved to %1").arg(QFileInfo(path).fileName()));
    return true;
}
