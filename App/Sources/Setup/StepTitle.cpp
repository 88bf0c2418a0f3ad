/*
 * Stacks two centred plain-text labels in a column, the lower one in the secondary tone, with side
 * margins of the same shadowRoom that SetupRow defines.
 */
#include "Setup/StepTitle.h"

#include "Setup/SetupRow.h"
#include "Surfaces/Brand.h"
#include "Surfaces/TextTone.h"

#include <QLabel>
#include <QVBoxLayout>

StepTitle::StepTitle(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(SetupRow::shadowRoom, 0, SetupRow::shadowRoom, 20);
    layout->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Brand::Font::stepTitle());
    m_title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_title);
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(Brand::Font::title3());
    TextTone::apply(m_subtitle, TextTone::Secondary);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    // Only the subtitle breaks into lines; a long title raises the step's minimum width instead.
    m_subtitle->setWordWrap(true);
    layout->addWidget(m_subtitle);
}
