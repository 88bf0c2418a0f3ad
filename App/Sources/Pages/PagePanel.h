#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// The open and save panels of the pages (QFileDialog), starting where PanelFolders says: Add
// Files where files were last added, the panels that save texts where texts were last saved.
// Tests queue the answers, so no panel opens; an empty answer is a cancelled panel. A chosen
// place is remembered either way.
namespace PagePanel {

struct Request
{
    enum Kind { openFiles, openFolder, saveFile };
    Kind kind = openFiles;
    QString title;
    QString prompt;           // the accept button
    QString proposedName;     // save panels
    QStringList nameFilters;  // e.g. "Audio and video (*.m4a *.mp3)"
};

// The chosen files or folder, or the chosen save location; empty when cancelled.
QList<QUrl> run(QWidget *parent, const Request &request);

// Answers the next run() calls in order without opening a panel.
void queueAnswer(const QList<QUrl> &answer);
void clearAnswers();
// What the last run() asked, for tests.
std::optional<Request> lastRequest();

} // namespace PagePanel
