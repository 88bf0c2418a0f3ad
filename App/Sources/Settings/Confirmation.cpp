/*
 * Puts a destructive question to the user in one of two ways: ask() blocks and returns the answer,
 * while present() opens the box and returns at once. Both fill the box the same way.
 */
#include "Settings/Confirmation.h"

#include "Surfaces/ButtonText.h"

#include <QMessageBox>
#include <QPushButton>

namespace Confirmation {

namespace {

// Empty until a test sets it; an empty function counts as false, so ask() then shows the real box.
std::function<bool(const Question &)> &answerForTesting()
{
    static std::function<bool(const Question &)> answer;
    return answer;
}

// Fills `box` with the question and hands back its destructive button.
QPushButton *fill(QMessageBox &box, const Question &question)
{
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Wendlow"));
    box.setTextFormat(Qt::PlainText);
    box.setText(question.title);
    box.setInformativeText(question.message);
    QPushButton *destructive = box.addButton(ButtonText::fromData(question.action), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Enter and Escape both lead to Cancel, so a reflex key press destroys nothing.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    return destructive;
}

} // namespace

bool ask(QWidget *parent, const Question &question)
{
    if (const auto &answer = answerForTesting())
        return answer(question);
    QMessageBox box(parent);
    QPushButton *destructive = fill(box, question);
    box.exec();
    return box.clickedButton() == destructive;
}

QMessageBox *present(QWidget *parent, const Question &question)
{
    // The box deletes itself on closing, so the returned pointer must not be used after that.
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    fill(*box, question);
    box->open();
    return box;
}

void setAnswerForTesting(std::function<bool(const Question &)> answer)
{
    answerForTesting() = std::move(answer);
}

} // namespace Confirmation
