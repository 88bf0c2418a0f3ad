/*
 * Puts a yes-or-no question in a modal box, or answers it from a value set beforehand. ask records
 * the question first, then uses up any preset; both are shared by all callers, so setNextAnswer
 * must precede the ask it is meant for.
 */
#include "Pages/Confirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace Confirmation {

namespace {

std::optional<bool> presetAnswer;
std::optional<Question> asked;

} // namespace

bool ask(QWidget *parent, const Question &question)
{
    asked = question;
    // The exchange empties the preset as it reads it, so it serves one call. A preset of false
    // still counts as an answer, because the test is on the optional.
    if (const auto answer = std::exchange(presetAnswer, std::nullopt))
        return *answer;
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QStringLiteral("Wendlow"));
    box.setText(question.title);
    box.setInformativeText(question.message);
    QPushButton *destructive = box.addButton(question.button, QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Cancel and Escape both give false.
    return box.clickedButton() == destructive;
}

void setNextAnswer(std::optional<bool> answer)
{
    presetAnswer = answer;
}

std::optional<Question> lastQuestion()
{
    return asked;
}

} // namespace Confirmation
