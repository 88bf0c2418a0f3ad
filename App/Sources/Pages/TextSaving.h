#pragma once

#include "Surfaces/FilePanel.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Texts of the Files page saved where the user chose, never over a file that is there: a name
// that is taken (also by a file made while the panel was open) gets the next free number.
namespace TextSaving {

// The panel that saves a text: plain text files, ".txt" added to a name without an extension,
// nothing to confirm (no file is replaced), starting where texts were last saved.
FilePanel::Request saveRequest(const QString &title, const QString &proposedName);
// The chosen name, with ".txt" added when it has no extension.
QString withTextExtension(const QString &name);
// Writes the text at the chosen location (or under the next free name beside it); the file
// written, or an empty URL when nothing could be written.
QUrl saveAs(const QString &text, const QUrl &chosen);

} // namespace TextSaving
