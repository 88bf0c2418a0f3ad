#pragma once

#include "DownloadError.h"
#include "ModelManifest.h"

#include <QString>

#include <atomic>
#include <optional>

// The on-disk rules of a verified model folder. A folder is complete when its completion marker
// (written last, after every file passed its size and SHA-256) names exactly the expected
// manifest and every file is there with its size. Nothing here is cached.
namespace ModelFolder {

inline constexpr auto markerName = "wendlow-verified.json";

// Files up to this size are hashed again before every load; larger ones when they changed on
// disk since they were verified.
inline constexpr qint64 rehashLimit = 32 * 1024 * 1024;

bool isComplete(const QString &folder, const ModelManifest &manifest);
// Every file of the manifest is in the folder with its size; the marker is not asked for.
bool hasAllFiles(const QString &folder, const ModelManifest &manifest);

// The check made right before the engine reads the files: complete, and each file's content
// still the verified one. A file that fails is deleted together with the marker, so the model
// reads as not downloaded and can be fetched again.
bool verifyForLoading(const QString &folder, const ModelManifest &manifest);

// Writes the marker for files that have just passed their checks (WholeFile, so a marker is never
// half written). Returns the errno of a failure, 0 on success.
int writeMarker(const QString &folder, const ModelManifest &manifest);

// A folder whose files are checked one by one where they lie (the cleanup model's): the marker
// names the manifest and, for each file that passed its checks, the file's modification time
// then. A file counts as verified while it is at its size with that time. A file that the marker
// does not name at all was placed there by hand.
bool isVerified(const QString &folder, const ModelManifest &manifest, const ModelFile &file);
bool isRecorded(const QString &folder, const ModelManifest &manifest, const ModelFile &file);
bool allVerified(const QString &folder, const ModelManifest &manifest);
// Adds the file, which has just passed its checks, to the marker. The errno of a failure, or 0.
int recordVerified(const QString &folder, const ModelManifest &manifest, const ModelFile &file);
// Checks a file by the size and hash of its manifest entry: none when it passes, else the
// verification error (wrongSize or wrongHash) naming the file.
std::optional<DownloadError> check(const QString &path, const ModelFile &file);

// Lower-case hex SHA-256 of a file, read 8 MiB at a time; none when it cannot be read or when
// `stop` becomes true meanwhile.
std::optional<QByteArray> sha256(const QString &path, const std::atomic_bool *stop = nullptr);
// The same for the hash kind of `file` (its git blob id counts the manifest's size).
std::optional<QByteArray> hash(const QString &path, const ModelFile &file, const std::atomic_bool *stop = nullptr);

// True when `path` lies strictly inside `parent` (after resolving "." and ".." and symbolic links
// of the existing part); the parent itself is not its own child.
bool isStrictChild(const QString &parent, const QString &path);

// Deletes the folder and everything in it when it is a real folder, not a link, strictly inside
// `parent`; links in it are removed, never followed. Anything else at the path is left alone.
// True when nothing is left at the path (also when nothing was there).
bool removeInside(const QString &parent, const QString &path);

} // namespace ModelFolder
