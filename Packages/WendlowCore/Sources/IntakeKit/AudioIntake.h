#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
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
// A file (or anything but a folder) is where the folder at the path has to be.
QString folderTakenMessage(const QString &path);
QString notEnoughSpaceMessage();

// What the share program says of a file it was given by name (the path's last component): nothing
// is there, it may not be read, or it is a folder.
QString notFoundMessage(const QByteArray &path);
QString cannotReadMessage(const QByteArray &path);
QString folderMessage(const QByteArray &path);

// A name in those messages has at most this many characters; a longer one is cut in the middle.
inline constexpr qsizetype shownNameLength = 40;
// The last component of the path as those messages name it.
QString shownName(const QByteArray &path);

// A copy is taken in only while its volume keeps this much free beyond the copy itself.
inline constexpr qint64 spareBytes = 100LL * 1024 * 1024;
// The rule: room for `bytes` when `available` bytes are free.
bool hasRoomFor(qint64 bytes, qint64 available);

// Copies older than this many seconds are swept.
inline constexpr qint64 sweepAge = 86400;

// The received-files folder inside a data folder.
QString receivedFolder(const QString &dataFolder);

// None when the received-files folder exists; folderTakenMessage() when a file stands where it
// or one of its parent folders has to be, else openWendlowFirstMessage(). The share program
// asks this before it copies anything; it never creates the folder itself.
std::optional<QString> shareProblem(const QString &receivedFolder);

// A new per-drop folder, named by a fresh upper-case UUID, in the received-files folder (created
// with any missing parents), holding the marker (dropMarkerName) that tells it for one of
// Wendlow's. Every drop is made here: the application's and the share program's.
QString newFolder(const QString &receivedFolder);

// The hidden file inside a per-drop folder that newFolder() writes, naming the folder. The
// sweep takes a folder for a drop of Wendlow's only when it holds it: a folder of a drop's name
// and mode that someone else made (the user's own, in a folder that "Received Files" links to,
// or a drop of a version that made no marker) is left alone.
inline const QString dropMarkerName = QStringLiteral(".wendlow-drop");

// A per-drop folder's name: a UUID in upper case, as newFolder() makes it. The sweep removes
// folders of such names only.
bool isDropFolderName(const QString &name);
// The hidden name a received file has while it is written (".<UUID>.partial"); it takes its own
// name only once it is complete.
bool isPartialName(const QString &name);

// Removes a per-drop folder with everything in it, never following a link (a link inside goes as
// a link, its target untouched). False when anything stayed.
bool removeFolder(const QString &folder);

// The outcome for each item, in order. With `copyFileURLs` a local file is copied into the
// folder; without it the file is used where it is. Once `stop` turns true the copy under way is
// abandoned (it leaves nothing) and the outcomes end there.
QList<Outcome> files(const QList<Item> &items, const QString &folder, bool copyFileURLs,
                     const std::atomic_bool *stop = nullptr);

// An item for a URL handed over by name (the share program's arguments).
Item itemFor(const QUrl &url);

// Copies a local regular file (links resolved; FIFOs, devices and folders refused) into the
// folder under the name, or "base 2.ext", "base 3.ext" … when it is taken, never replacing a file.
// Returns the copy's path. The copy is written under a partial name (isPartialName) while the
// folder is held against the sweep, and takes its name once complete. A copy its volume has no
// room for (hasRoomFor) is refused with ENOSPC before anything is written; a copy that fails, or
// that `stop` ends (ECANCELED), leaves nothing behind.
QString copyIn(const QString &source, const QString &folder, const QString &name,
               const std::atomic_bool *stop = nullptr);

// Called on the copying thread after each block a copy writes (tests); none: nothing.
void setCopyWatchForTesting(std::function<void()> watch);

// Writes the bytes into a new file of the folder, named as copyIn names its copies, with the
// same space rule.
QString writeIn(const QByteArray &data, const QString &folder, const QString &name);

// writeIn as an outcome: the new file, or the problem to tell the user.
Outcome written(const QByteArray &data, const QString &folder, const QString &name);

// A name for a received file: one safe path component (no "/", ":" or control characters,
// never "." or ".." or hidden, at most 255 bytes), ending in an audio or video extension when
// `type` (a MIME type name) gives one. A name that already ends in an extension of `type` keeps
// it as it is ("notes.txt" stays "notes.txt" for text/plain).
QString fileName(const QString &suggested, const QString &type = {});

// The first of the MIME types that is audio or video; empty when there is none.
QString audioType(const QStringList &types);

// Sweeps the received-files folder, which must be a folder itself: a link there is refused, so
// that the folder it points at is never emptied. Only its per-drop folders (isDropFolderName, real
// folders, not links, holding newFolder()'s marker) are looked at, and none that a file is being
// written into. One goes, with
// everything in it, once its newer date (birth or modification) lies more than `olderThan` seconds
// before `now`, or at once when it holds the partial file of a writer that ended without finishing
// it (a cancelled, failed or killed copy); unless a kept file lies inside it. Nothing else is
// removed, no link inside is followed, and it never fails.
void sweep(const QString &folder, qint64 olderThan, const QSet<QUrl> &keeping, const QDateTime &now);

} // namespace AudioIntake
