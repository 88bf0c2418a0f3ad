#pragma once

#include <QString>

#include <sys/types.h>

// Files and folders that hold the user's words or audio are for their owner alone.
namespace OwnerOnly {

inline constexpr mode_t fileMode = 0600;
inline constexpr mode_t folderMode = 0700;

// Takes group and other access away from the file or folder at the path when it is one of
// this user's; a link is never followed. True when nothing is there or what is there is now
// for its owner alone.
bool tighten(const QString &path);

} // namespace OwnerOnly
