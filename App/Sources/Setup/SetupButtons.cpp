/*
 * Forwards the clicks of its two buttons as back() and next(). The next button has no title until
 * set() gives it one, so set() belongs before the first showing.
 */
#include "Setup/SetupButtons.h"

#include "Setup/ProminentButton.h"
#include "Setup/SetupRow.h"

#include <QHBoxLayout>
#include <QPushButton>

SetupButtons::SetupButtons(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    // At the edges of the steps' cards, which keep the room of their shadows.
    layout->setContentsMargins(SetupRow::shadowRoom, 0, SetupRow::shadowRoom, 0);
    m_back = ProminentButton::makePlain(QStringLiteral("Back"), this);
    layout->addWidget(m_back);
    // The stretch keeps the next button at the trailing side even when Back is hidden.
    layout->addStretch(1);
    m_next = ProminentButton::make(QString(), this);
    layout->addWidget(m_next);
    connect(m_back, &QPushButton::clicked, this, &SetupButtons::back);
    connect(m_next, &QPushButton::clicked, this, &SetupButtons::next);
}

void SetupButtons::set(bool showBack, bool canContinue, const QString &nextTitle)
{
    m_back->setVisible(showBack);
    m_next->setText(nextTitle);
    m_next->setEnabled(canContinue);
}
