/*
 * Asks for files, a folder or a save location and remembers where the choice was made. run records
 * the request, then takes the first queued answer or, when none is queued, opens a Qt dialog and
 * blocks until it closes. The queue and the last request are shared by the whole process, so
 * queued answers stay until run takes them or clearAnswers drops them.
 */
#include "Pages/PagePanel.h"

#include "Surfaces/PanelFolders.h"

#include <QFileDialog>

namespace PagePanel {

namespace {

QList<QList<QUrl>> answers;
std::optional<Request> asked;

PanelFolders::Panel panelOf(Request::Kind kind)
{
    // Choosing a folder shares its remembered place with saving a text; only adding files has its
    // own.
    return kind == Request::openFiles ? PanelFolders::Panel::addFiles : PanelFolders::Panel::saveText;
}

// Qt's dialog, opened in the folder given.
QList<QUrl> runDialog(QWidget *parent, const Request &request, const QString &folder)
{
    QFileDialog dialog(parent, request.title);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    dialog.setDirectory(folder);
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
        // A name typed without an ending gets this one: "notes" becomes "notes.txt".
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

} // namespace

QList<QUrl> run(QWidget *parent, const Request &request)
{
    asked = request;
    const PanelFolders::Panel panel = panelOf(request.kind);
    // A queued empty list is still an answer: it is used up and returned as a cancel, and no
    // dialog opens.
    const QList<QUrl> chosen = answers.isEmpty() ? runDialog(parent, request, PanelFolders::startFolder(panel))
                                                 : answers.takeFirst();
    // A cancelled panel or a location that is not a local file leaves the remembered place as it
    // was.
    if (!chosen.isEmpty() && chosen.first().isLocalFile())
        PanelFolders::rememberChoice(panel, chosen.first().toLocalFile(), request.kind == Request::openFolder);
    return chosen;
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
