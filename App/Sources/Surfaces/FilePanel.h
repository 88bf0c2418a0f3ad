#pragma once

#include "Surfaces/PanelFolders.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// The open and save panels of every window: Qt's file dialog, run modally, starting where
// PanelFolders says for the panel asked (Add Files where files were last added, the panels
// that save texts where texts were last saved, export and import where settings last went).
// A chosen place is remembered either way. Tests preset the next answer, so no panel opens;
// an empty answer is a cancelled panel.
namespace FilePanel {

struct Request
{
    enum class Kind { openFiles, openFile, openFolder, saveFile };
    Kind kind = Kind::openFiles;
    // Where the panel starts, and what it remembers.
    PanelFolders::Panel panel = PanelFolders::Panel::addFiles;
    QString title;
    // The accept button; empty: the dialog's own.
    QString prompt;
    // The name a save panel suggests.
    QString proposedName;
    // e.g. "Audio and video (*.m4a *.mp3)"
    QStringList nameFilters;
    // The suffix a save panel adds to a name without one.
    QString defaultSuffix;
    // Whether a save panel asks before a chosen file is replaced; a save that never replaces
    // a file (it takes a free numbered name) has nothing to confirm.
    bool confirmReplace = true;
};

// The chosen files or folder, or the chosen save location; empty when cancelled.
QList<QUrl> run(QWidget *parent, const Request &request);

// Answers the next run() without opening a panel; an empty answer cancels it.
void setNextAnswer(const QList<QUrl> &answer);
// Forgets a preset answer that no run() took.
void clearNextAnswer();
// What the last run() asked, for tests.
std::optional<Request> lastRequest();

} // namespace FilePanel
