/*
 * Describes the save panel for a text and turns the location chosen there into a folder and a file
 * name for TranscriptFile::writeNew.
 */
#include "Pages/TextSaving.h"

#include "SpeechKit/TranscriptFile.h"

#include <QFileInfo>

namespace TextSaving {

FilePanel::Request saveRequest(const QString &title, const QString &proposedName)
{
    FilePanel::Request request;
    request.kind = FilePanel::Request::Kind::saveFile;
    request.panel = PanelFolders::Panel::saveText;
    request.title = title;
    request.prompt = QStringLiteral("Save");
    request.proposedName = proposedName;
    request.nameFilters = {QStringLiteral("Plain text (*.txt)")};
    request.defaultSuffix = QStringLiteral("txt");
    request.confirmReplace = false;
    return request;
}

QString withTextExtension(const QString &name)
{
    // Any suffix counts: "notes" becomes "notes.txt", while "notes.md" and "v1.2" stay as they
    // are.
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name;
}

QUrl saveAs(const QString &text, const QUrl &chosen)
{
    const QUrl folder = chosen.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    const QString name = chosen.fileName();
    // A URL that ends in a slash has no file name, so nothing is written and the result is empty.
    if (name.isEmpty())
        return {};
    return TranscriptFile::writeNew(text, folder, withTextExtension(name));
}

} // namespace TextSaving
