#pragma once

#include <QString>

#include <functional>

class ConfirmationDialog;
class QWidget;

// The confirmation before a change that deletes data: a modal dialog with one destructive
// button beside Cancel, which is the default. Tests answer in place of the user.
namespace Confirmation {

struct Question
{
    QString title;
    QString message;
    // The destructive button: "Delete", "Remove".
    QString action;
};

// True when the user chose the action.
bool ask(QWidget *parent, const Question &question);

// The same dialog shown without waiting for the answer (a picture of the question, say); it
// deletes itself once closed.
ConfirmationDialog *present(QWidget *parent, const Question &question);

// Each question goes to the function instead of a dialog; an empty function restores the dialog.
void setAnswerForTesting(std::function<bool(const Question &)> answer);

} // namespace Confirmation
