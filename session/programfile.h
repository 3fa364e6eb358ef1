#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Program files: UTF-8 text, `.s` or `.asm`, read whole and written whole.
// Every failure comes back as a reason in words, for a message that names
// the file; nothing here shows anything.
namespace ProgramFile {

// Larger files are refused, on reading and on saving alike, so that every
// file saved opens again: no program a student writes comes near it.
constexpr qint64 MaxBytes = 1024 * 1024;

struct ReadResult {
    bool ok = false;
    QString text;               // as decoded: its line breaks as written, no byte order mark
    bool byteOrderMark = false; // the file began with one
    QString error;              // why it could not be read, when !ok
};

// Only regular files are read: a folder, a pipe, a device or a socket is
// refused before anything could wait on it.
ReadResult read(const QString &path);
// The rest of an open device, taken as read(path) takes a file's bytes: at
// most MaxBytes, and UTF-8 only (for the command line's standard input).
ReadResult read(QIODevice &device);
// What read() makes of a file's bytes: at most MaxBytes of UTF-8 text.
ReadResult decode(const QByteArray &bytes);

// How a text lies in its file: a byte order mark or none, and the break
// that ends each line (CR LF, CR, LF or U+2029, mixed as they may be).
// Kept from the reading, so that a save writes the lines it did not change
// as they were, and the changed and new ones with the file's own break.
class Layout
{
public:
    Layout() = default;
    // A text as read; the editor breaks its lines at the same places.
    Layout(const QString &read, bool byteOrderMark);

    // `lines`, one "\n" between two, as the editor now holds them, laid
    // out like this text.
    Layout edited(const QString &lines) const;
    // The file's bytes.
    QByteArray bytes() const;
    // The lines, one "\n" between two.
    const QString &lines() const { return text; }

private:
    bool bom = false;
    QString text;
    QByteArray breaks; // one code per "\n" of text
};

// Written through a temporary file, so a failed save leaves the old file;
// one that a save cut short left beside the file is removed. Only regular
// files are replaced, and nothing larger than MaxBytes is written.
// Empty on success, else why it could not be written.
QString write(const QString &path, const QString &text);
QString write(const QString &path, const Layout &layout);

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
