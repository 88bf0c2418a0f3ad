/*
 * Asks for one path, to save to or to open, and gives it to PanelFolders to remember. The kind of
 * request picks the panel, and the panel picks the start folder. The path then comes from the test
 * answer if one is set, or else from a modal dialog; both report a cancel as an empty optional, so
 * the steps after it are the same.
 */
#include "Settings/FilePanel.h"

#include "Surfaces/PanelFolders.h"

#include <QFileDialog>

namespace FilePanel {

namespace {

std::function<std::optional<QString>(const Request &)> &answerForTesting()
{
    // Returned by reference, so that run reads the very function that setAnswerForTesting
    // replaces.
    static std::function<std::optional<QString>(const Request &)> answer;
    return answer;
}

// Qt's dialog, opened in the folder given.
std::optional<QString> runDialog(QWidget *parent, const Request &request, const QString &folder)
{
    QFileDialog dialog(parent, request.title);
    const bool saving = request.kind == Request::Kind::save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setDirectory(folder);
    if (saving && !request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace

std::optional<QString> run(QWidget *parent, const Request &request)
{
    const auto panel = request.kind == Request::Kind::save ? PanelFolders::Panel::exportSettings
                                                           : PanelFolders::Panel::importSettings;
    const auto &answer = answerForTesting();
    // Just one branch is evaluated: with a test answer set, no dialog is built and no start folder
    // is looked up.
    const std::optional<QString> chosen = answer ? answer(request) : runDialog(parent, request, PanelFolders::startFolder(panel));
    if (chosen)
        PanelFolders::rememberChoice(panel, *chosen);
    return chosen;
}

void setAnswerForTesting(std::function<std::optional<QString>(const Request &)> answer)
{
    answerForTesting() = std::move(answer);
}

} // namespace FilePanel
