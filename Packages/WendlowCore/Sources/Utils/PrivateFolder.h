#pragma once

#include <QString>

// Folders of the data folder: missing components are created with mode 0700, so that
// recordings and the store are readable by their owner only.
namespace PrivateFolder {

// Creates the folder and its missing parents. An existing folder is fine. On failure returns
// false and, when asked, the reason (for example a file in the way).
bool create(const QString &path, QString *error = nullptr);
// For a folder Wendlow names itself, never one the user chose: create(), then the folder
// itself (not its parents, not through a link) is tightened to 0700 (OwnerOnly::tighten), so
// that one made beforehand under a wide umask shows nothing in it to other users. False, with the
// reason, when the folder cannot be made or stays open to others (a link, another user's, a
// volume that refuses the change); the folder may be there all the same.
bool own(const QString &path, QString *error = nullptr);

} // namespace PrivateFolder
