#pragma once

#include <QList>
#include <QString>

// The example programs shipped inside the programs: tavrin's from examples/
// at the top of the source tree, tavrin-lite's, written for its instruction
// set and its schedule, from examples/lite/. Each starts with one comment
// line: a short title, a colon, and what to look at.
struct Example {
    QString fileName; // as installed, e.g. "01-load-use.s"
    QString title;    // the comment's text before the colon
    QString summary;  // the whole comment, without "#"
    QString text;     // the program, comment included
};

namespace Examples {

// tavrin's, in file-name order.
QList<Example> all();
// tavrin-lite's, in file-name order.
QList<Example> lite();
// The title and summary of a program's first comment line.
void describe(const QString &text, QString *title, QString *summary);

} // namespace Examples
