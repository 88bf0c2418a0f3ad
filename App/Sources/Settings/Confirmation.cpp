#include "Settings/Confirmation.h"

#include "Surfaces/ButtonText.h"

#include <QMessageBox>
#include <QPushButton>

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
    if (const auto &answer = answerForTesting())
        return answer(question);
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Wendlow"));
    box.setTextFormat(Qt::PlainText);
    box.setText(question.title);
    box.setInformativeText(question.message);
    QPushButton *destructive = box.addButton(ButtonText::fromData(question.action), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == destructive;
}

void setAnswerForTesting(std::function<bool(const Question &)> answer)
{
    answerForTesting() = std::move(answer);
}

} // namespace Confirmation
