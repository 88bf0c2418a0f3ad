#pragma once

#include <QString>

#include <sys/types.h>

// Files and folders that hold the user's words or audio are for their owner alone. Every such
// file is created with fileMode and every such folder with folderMode, whatever the umask.
namespace OwnerOnly {

inline constexpr mode_t fileMode = 0600;
inline constexpr mode_t folderMode = 0700;

// Takes group and other access away from the file or folder at the path. The change goes to
// the very thing that was checked (one descriptor, fchmod), never to what a link or a swap of
// the entry in the meantime leads to. True when nothing is there or what is there is now for
// its owner alone; false, with the reason logged, when it stays open to others: a link, neither
// a file nor a folder, another user's, or a volume that refuses the change.
//
// tighten() takes the entry itself: a link is never followed, for what a link in Wendlow's
// folders leads to is not Wendlow's.
bool tighten(const QString &path);
// tightenReached() takes what the path leads to, through a link as well: for the data folder
// and the store, which are private however they are reached.
bool tightenReached(const QString &path);

} // namespace OwnerOnly
