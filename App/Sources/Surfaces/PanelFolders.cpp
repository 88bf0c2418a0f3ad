/*
 * Keeps one folder per panel in the user defaults and picks from it where the panel opens next.
 * Reading and writing both take their key from defaultsKey(). A folder that has since vanished
 * stays stored; startFolder() tests it each time and passes over it.
 */
#include "Surfaces/PanelFolders.h"

#include "Store/Defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A relative path is refused because it would be resolved against the working folder.
bool isFolder(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

} // namespace

QString PanelFolders::defaultsKey(Panel panel)
{
    switch (panel) {
    case Panel::addFiles:
        return addFilesKey;
    case Panel::saveText:
        return saveTextKey;
    case Panel::exportSettings:
        return exportSettingsKey;
    case Panel::importSettings:
        return importSettingsKey;
    }
    return addFilesKey;
}

QString PanelFolders::startFolder(const QString &remembered, const QString &documents, const QString &home)
{
    if (isFolder(remembered))
        return remembered;
    if (isFolder(documents))
        return documents;
    return home;
}

QString PanelFolders::startFolder(Panel panel)
{
    return startFolder(remembered(panel).value_or(QString()),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

std::optional<QString> PanelFolders::remembered(Panel panel)
{
    return Defaults::shared().string(defaultsKey(panel));
}

void PanelFolders::rememberChoice(Panel panel, const QString &chosenPath, bool chosenIsFolder)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    // A chosen file "/a/b.txt" gives "/a"; a chosen folder "/a/b" is kept itself.
    const QString folder = chosenIsFolder ? chosen.absoluteFilePath() : chosen.absolutePath();
    Defaults::shared().setString(defaultsKey(panel), folder);
    // An import writes only its own key, so the later of the two decides where the next import
    // starts.
    if (panel == Panel::exportSettings)
        Defaults::shared().setString(defaultsKey(Panel::importSettings), folder);
}
