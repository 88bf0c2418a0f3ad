#include "Surfaces/ConfirmationDialog.h"

#include "Surfaces/Brand.h"
#include "Surfaces/ButtonText.h"
#include "Surfaces/TextTone.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ConfirmationDialog::ConfirmationDialog(const Confirmation::Question &question, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wendlow"));
    setAccessibleName(question.title);
    setAccessibleDescription(question.message);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(0);
    m_question = textLabel(question.title, Brand::Font::bodySemibold());
    column->addWidget(m_question);
    column->addSpacing(6);
    m_message = textLabel(question.message, Brand::Font::callout());
    column->addWidget(m_message);
    column->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setDefault(true);
    buttons->addWidget(m_cancel);
    m_action = new QPushButton(ButtonText::fromData(question.action), this);
    TextTone::apply(m_action, TextTone::Danger);
    buttons->addWidget(m_action);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &QDialog::accept);
    m_cancel->setFocus();

    fitToText();
}

QLabel *ConfirmationDialog::textLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// As wide as the longer of the two texts needs for one line, within the least and the greatest
// width, and as high as the texts then need.
void ConfirmationDialog::fitToText()
{
    const auto lineWidth = [](const QLabel *label) {
        // A pixel or two over the rounded advance, which the label's layout may need.
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2;
    };
    const int buttonsWidth = layout()->itemAt(layout()->count() - 1)->minimumSize().width();
    const int text = std::max({lineWidth(m_question), lineWidth(m_message), buttonsWidth});
    const QMargins margins = layout()->contentsMargins();
    const int width = std::clamp(text, leastTextWidth, greatestTextWidth) + margins.left() + margins.right();
    setFixedSize(width, layout()->totalHeightForWidth(width));
}
