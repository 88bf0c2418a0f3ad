#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Recordings that arrive from outside (dropped on the Files page, dragged out of another
// application, handed to the share program) turned into files the file queue can read. Copies
// go into per-drop folders of the received-files folder; old copies are swept away.
//
// Errors of the file system are thrown as std::system_error.
namespace AudioIntake {

// The result for one dropped or shared item.
struct Outcome
{
    enum Case { file, problem };

    static Outcome ofFile(const QUrl &url) { return {file, url, {}}; }
    static Outcome ofProblem(const QString &message) { return {problem, {}, message}; }

    Case value = problem;
    QUrl url;        // the file to queue
    QString message; // the problem for the user

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// What one dropped or shared item offers.
struct Item
{
    QUrl url;              // a URL it names; only a local file URL is ever used, nothing is fetched
    QStringList types;     // the MIME types it offers, in its own order
    QByteArray data;       // the bytes of its audio or video type, when it carries data
    QString suggestedName; // the name its source gives it, if any
};

QString notAudioMessage();
QString couldNotGetMessage();
QString openWendlowFirstMessage();

// Copies older than this many seconds are swept.
inline constexpr qint64 sweepAge = 86400;

// The received-files folder inside a data folder.
QString receivedFolder(const QString &dataFolder);

// None when the received-files folder exists, else openWendlowFirstMessage(). The share program
// asks this before it copies anything; it never creates the folder itself.
std::optional<QString> shareProblem(const QString &receivedFolder);

// A new folder, named by a fresh upper-case UUID, in the received-files folder (created with
// any missing parents).
QString newFolder(const QString &receivedFolder);

// The outcome for each item, in order. With `copyFileURLs` a local file is copied into the
// folder; without it the file is used where it is.
QList<Outcome> files(const QList<Item> &items, const QString &folder, bool copyFileURLs);

// An item for a URL handed over by name (the share program's arguments).
Item itemFor(const QUrl &url);

// Copies a local regular file (links resolved; FIFOs, devices and folders refused) into the
// folder under the name, or "base 2.ext", "base 3.ext" … when it is taken, creating the copy
// exclusively. Returns the copy's path.
QString copyIn(const QString &source, const QString &folder, const QString &name);

// Writes the bytes into a new file of the folder, named as copyIn names its copies.
QString writeIn(const QByteArray &data, const QString &folder, const QString &name);

// A name for a received file: one safe path component (no "/", ":" or control characters,
// never "." or ".." or hidden, at most 255 bytes), ending in an audio or video extension when
// `type` (a MIME type name) gives one. A name that already ends in an extension of `type` keeps
// it as it is ("notes.txt" stays "notes.txt" for text/plain).
QString fileName(const QString &suggested, const QString &type = {});

// The first of the MIME types that is audio or video; empty when there is none.
QString audioType(const QStringList &types);

// Removes every direct child of the folder whose newer date (birth or modification) lies more
// than `olderThan` seconds before `now`, unless a kept file lies inside it. Never fails; a child
// without readable dates stays.
void sweep(const QString &folder, qint64 olderThan, const QSet<QUrl> &keeping, const QDateTime &now);

} // namespace AudioIntake
