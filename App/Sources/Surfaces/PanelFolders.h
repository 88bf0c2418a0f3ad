#pragma once

#include <QString>

#include <optional>

// Where the open and save panels start: in the folder that panel last used while that is
// still a folder, else in Documents when there is one, else in the home folder; never in the
// program's working folder. Import starts where the last export saved, or where the last
// import came from when that was later. The folders are remembered in the user defaults.
class PanelFolders
{
public:
    enum class Panel { addFiles, saveText, exportSettings, importSettings };

    static inline const QString addFilesKey = QStringLiteral("lastFolderAddFiles");
    static inline const QString saveTextKey = QStringLiteral("lastFolderSaveText");
    static inline const QString exportSettingsKey = QStringLiteral("lastFolderExportSettings");
    static inline const QString importSettingsKey = QStringLiteral("lastFolderImportSettings");
    static QString defaultsKey(Panel panel);

    // The rule: the first of the three that is an absolute path of a folder, else the home folder.
    static QString startFolder(const QString &remembered, const QString &documents, const QString &home);
    // For a panel of this computer: its remembered folder, Documents, the home folder.
    static QString startFolder(Panel panel);

    // The folder remembered for the panel; none when none is stored.
    static std::optional<QString> remembered(Panel panel);
    // Remembers what the panel was answered with: the folder a chosen file lies in, or a chosen
    // folder itself. An export is remembered for the import too.
    static void rememberChoice(Panel panel, const QString &chosenPath, bool chosenIsFolder = false);
};
