#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Finished file transcripts as plain text files: UTF-8 without a byte-order mark, ending with
// one line feed.
namespace TranscriptFile {

struct Entry
{
    QString name; // the source file's name
    QString text;
};

// The source's last path component without its last extension, plus ".txt".
QString suggestedName(const QUrl &source);

// A file URL in the folder that names no existing item: the name itself, else "base 2.ext",
// "base 3.ext" and so on. `exists` is asked about each candidate path (by default: the disk).
QUrl uniqueURL(const QUrl &folder, const QString &name,
               const std::function<bool(const QString &path)> &exists = {});

// Writes the file, replacing what is there, atomically: the destination holds either the
// whole new file or what it held before. Anything but a regular file at the destination (a
// link, which is never written through, a folder, a FIFO) is refused. On failure returns false
// with the reason.
bool write(const QString &text, const QUrl &destination, QString *error = nullptr);

// Writes the file into the folder under the name, or under the next free numbered name
// ("base 2.ext", …) when the name is taken, never replacing anything, also when other writers
// race for the same names. Returns the file written, or an empty URL with the reason.
QUrl writeNew(const QString &text, const QUrl &folder, const QString &name,
              QString *error = nullptr);

// One entry: its text alone. Several: each as name, two line feeds and text, joined by three
// line feeds. None: the empty text.
QString combined(const QList<Entry> &entries);

// The bytes of a transcript file for the text.
QByteArray contents(const QString &text);

} // namespace TranscriptFile
