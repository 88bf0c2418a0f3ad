#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The save and open panels of the Settings page: Qt's file dialog, run modally, starting where
// PanelFolders says (the export panel, the import panel). Tests answer in place of the user;
// without an answer the real dialog runs. A chosen path is remembered either way.
namespace FilePanel {

struct Request
{
    enum class Kind { save, open };
    Kind kind = Kind::open;
    QString title;
    // The file name a save panel suggests.
    QString suggestedName;
    // "Wendlow settings (*.json)"
    QString filter;
    // The suffix a save panel adds to a name without one.
    QString defaultSuffix;
};

// The chosen path; none when the user cancelled.
std::optional<QString> run(QWidget *parent, const Request &request);

// Each request goes to the function instead of a dialog; an empty function restores the dialog.
void setAnswerForTesting(std::function<std::optional<QString>(const Request &)> answer);

} // namespace FilePanel
