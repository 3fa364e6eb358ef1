#pragma once

#include <QString>

class QIODevice;

// Program files: UTF-8 text, `.s` or `.asm`, read whole and written whole.
// Every failure comes back as a reason in words, for a message that names
// the file; nothing here shows anything.
namespace ProgramFile {

// Larger files are refused: no program a student writes comes near it.
constexpr qint64 MaxBytes = 1024 * 1024;

struct ReadResult {
    bool ok = false;
    QString text;
    QString error; // why it could not be read, when !ok
};

ReadResult read(const QString &path);
// The rest of an open device, taken as read(path) takes a file's bytes: at
// most MaxBytes, and UTF-8 only (for the command line's standard input).
ReadResult read(QIODevice &device);
// Written through a temporary file, so a failed save leaves the old file.
// Empty on success, else why it could not be written.
QString write(const QString &path, const QString &text);

// The file dialogs' filter.
QString nameFilter();
// Lines of the text as an editor shows them (a final line break starts no line).
int lineCount(const QString &text);
// One line for a file longer than a run can record, empty for other files.
QString longFileNote(const QString &path, int lines);
// "Cannot open “prog.s”: reason." and its counterpart for writing.
QString readFailure(const QString &path, const QString &reason);
QString writeFailure(const QString &path, const QString &reason);

} // namespace ProgramFile
