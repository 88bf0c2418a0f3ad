/*
 * Turns a request into one modal file dialog and hands back the chosen URLs. run() records the
 * request, takes the preset answer or else runs the dialog, and then passes the first local choice
 * to PanelFolders, so a preset answer is remembered just as a real one is. The preset answer and
 * the last request are shared by all callers in the process.
 */
#include "Surfaces/FilePanel.h"

#include <QFileDialog>

#include <utility>

namespace FilePanel {

namespace {

// No value means that nothing is preset, while an empty list is a cancelled panel, so the list
// alone could not tell the two apart.
std::optional<QList<QUrl>> nextAnswer;
std::optional<Request> asked;

// Qt's dialog, opened in the folder given.
QList<QUrl> runDialog(QWidget *parent, const Request &request, const QString &folder)
{
    QFileDialog dialog(parent, request.title);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setDirectory(folder);
    switch (request.kind) {
    case Request::Kind::openFiles:
    case Request::Kind::openFile:
        dialog.setFileMode(request.kind == Request::Kind::openFiles ? QFileDialog::ExistingFiles
                                                                    : QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Request::Kind::openFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Request::Kind::saveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmReplace);
        if (!request.proposedName.isEmpty())
            dialog.selectFile(request.proposedName);
        break;
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.nameFilters.isEmpty())
        dialog.setNameFilters(request.nameFilters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}

} // namespace

QList<QUrl> run(QWidget *parent, const Request &request)
{
    asked = request;
    // The exchange empties nextAnswer as it reads it, so one preset serves a single run().
    QList<QUrl> chosen = nextAnswer ? *std::exchange(nextAnswer, std::nullopt)
                                    : runDialog(parent, request, PanelFolders::startFolder(request.panel));
    chosen.removeAll(QUrl());
    // A cancelled panel, or a first choice that is not a local file, leaves the remembered folder
    // as it was.
    if (!chosen.isEmpty() && chosen.first().isLocalFile())
        PanelFolders::rememberChoice(request.panel, chosen.first().toLocalFile(),
                                     request.kind == Request::Kind::openFolder);
    return chosen;
}

void setNextAnswer(const QList<QUrl> &answer)
{
    nextAnswer = answer;
}

void clearNextAnswer()
{
    nextAnswer.reset();
}

std::optional<Request> lastRequest()
{
    return asked;
}

} // namespace FilePanel
