/*
 * Puts a yes-or-no question to the user, either blocking until the dialog closes or handing back
 * an open dialog; only the blocking way consults the preset answer.
 */
#include "Surfaces/Confirmation.h"

#include "Surfaces/ConfirmationDialog.h"

namespace Confirmation {

namespace {

std::function<bool(const Question &)> &answerForTesting()
{
    static std::function<bool(const Question &)> answer;
    return answer;
}

} // namespace

bool ask(QWidget *parent, const Question &question)
{
    // An empty std::function tests false, so without a preset answer the dialog runs.
    if (const auto &answer = answerForTesting())
        return answer(question);
    ConfirmationDialog dialog(question, parent);
    return dialog.exec() == QDialog::Accepted;
}

ConfirmationDialog *present(QWidget *parent, const Question &question)
{
    auto *dialog = new ConfirmationDialog(question, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void setAnswerForTesting(std::function<bool(const Question &)> answer)
{
    answerForTesting() = std::move(answer);
}

} // namespace Confirmation
