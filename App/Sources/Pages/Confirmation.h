#pragma once

#include <QString>

#include <optional>

class QWidget;

// A confirmation before a destructive step: a modal message box with the step's button in
// the destructive role and Cancel as the default. Tests preset the answer, so no box opens.
namespace Confirmation {

struct Question
{
    QString title;
    QString message;
    QString button; // the destructive button, e.g. "Delete"
};

// True when the user chose the destructive button.
bool ask(QWidget *parent, const Question &question);

// The next ask() returns this without opening a box (none: the box opens as usual).
void setNextAnswer(std::optional<bool> answer);
// What the last ask() asked, for tests.
std::optional<Question> lastQuestion();

} // namespace Confirmation
