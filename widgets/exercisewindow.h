#pragma once

#include "exercise.h"
#include "genericbutton.h"
#include "grading.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class ProgramFiles;

// An exercise beside the main window: its title and task, and what the
// student does for its kind.
// - predict: the table, empty, as large as the run; each cell typed (its
//   text, then the colour class's letter, typed or picked from "Colour
//   class"); "Check" marks each cell right or wrong, a wrong one's tooltip
//   giving the sentence of the right one; "Reveal" plays the run.
// - answer: a field for each figure asked; "Check" runs the checks that are
//   not hidden and lists the results.
// - write: the editor holds the program; "Check" likewise.
// "Save Answer" writes the submission file `tavrin-cli check` grades.
class ExerciseWindow : public QWidget
{
    Q_OBJECT
public:
    // The window's program files put the student's variant in the editor;
    // `setOptions` ticks the window's option boxes as the exercise fixes them
    // (empty for a build without options); `reveal` starts the run as
    // "Start Pipeline" does.
    ExerciseWindow(QWidget *mainWindow, ProgramFiles *files, QPlainTextEdit *editor, ExerciseBuild build,
                   std::function<void(const RunOptions &)> setOptions, std::function<void()> reveal);

    // Opens `path` for `student` (empty: the student is asked when the
    // exercise has variants). False, with the reason told, when it cannot.
    bool open(const QString &path, const QString &student = QString());
    // Asks for an exercise file, then opens it.
    void chooseAndOpen();
    // Writes the submission; false with the reason told when it cannot.
    bool saveAnswerTo(const QString &path);

    const Exercise &exercise() const { return current; }
    QString student() const { return who; }

    // What asks the user, replaceable by tests.
    std::function<QString(QWidget *parent)> chooseExercise;
    std::function<QString(QWidget *parent, const QString &suggested)> chooseAnswerFile;
    std::function<QString(QWidget *parent)> askStudent;
    std::function<void(QWidget *parent, const QString &message)> showError;

    QLabel *title;
    QLabel *task;
    QTableWidget *cells = nullptr;    // predict
    QComboBox *colourClass = nullptr; // predict
    QList<QLineEdit *> figures;       // answer, one per figure asked
    QListWidget *results;
    QLabel *summary;
    GenericButton Check;
    GenericButton Reveal;
    GenericButton SaveAnswer;

public slots:
    void check();
    void reveal();
    void saveAnswer();

private:
    void build();
    void clearMode();
    QStringList typedRow(int row) const;
    QByteArray submission() const;
    void setClassOfCurrent(int index);

    ProgramFiles *files;
    QPlainTextEdit *editor;
    ExerciseBuild windowBuild;
    std::function<void(const RunOptions &)> setOptions;
    std::function<void()> startRun;
    Exercise current;
    QString who;
    DiagramGrid key;
    QWidget *mode;
    QFormLayout *figureForm = nullptr;
};
