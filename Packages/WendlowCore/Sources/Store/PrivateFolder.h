#pragma once

#include <QString>

// Folders of the data folder: missing components are created with mode 0700, so that
// recordings and the store are readable by their owner only.
namespace PrivateFolder {

// Creates the folder and its missing parents. An existing folder is fine. On failure returns
// false and, when asked, the reason (for example a file in the way).
bool create(const QString &path, QString *error = nullptr);

} // namespace PrivateFolder
