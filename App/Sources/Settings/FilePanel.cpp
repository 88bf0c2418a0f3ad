#include "Settings/FilePanel.h"

#include <QFileDialog>

namespace FilePanel {

namespace {

std::function<std::optional<QString>(const Request &)> &answerForTesting()
{
    static std::function<std::optional<QString>(const Request &)> answer;
    return answer;
}

} // namespace

std::optional<QString> run(QWidget *parent, const Request &request)
{
    if (const auto &answer = answerForTesting())
        return answer(request);
    QFileDialog dialog(parent, request.title);
    const bool saving = request.kind == Request::Kind::save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (saving && !request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

void setAnswerForTesting(std::function<std::optional<QString>(const Request &)> answer)
{
    answerForTesting() = std::move(answer);
}

} // namespace FilePanel
