#include "Pages/PagePanel.h"

#include <QFileDialog>

namespace PagePanel {

namespace {

QList<QList<QUrl>> answers;
std::optional<Request> asked;

} // namespace

QList<QUrl> run(QWidget *parent, const Request &request)
{
    asked = request;
    if (!answers.isEmpty())
        return answers.takeFirst();
    QFileDialog dialog(parent, request.title);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    switch (request.kind) {
    case Request::openFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Request::openFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Request::saveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        // Saving never replaces a file (a free numbered name is taken), so there is nothing
        // to confirm.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(request.proposedName);
        break;
    }
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

void queueAnswer(const QList<QUrl> &answer)
{
    answers.append(answer);
}

void clearAnswers()
{
    answers.clear();
}

std::optional<Request> lastRequest()
{
    return asked;
}

} // namespace PagePanel
