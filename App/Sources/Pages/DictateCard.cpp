/*
 * Builds the dictation card's widgets once in the constructor and then turns a phase into what
 * they show through setPhase(). The title, the detail line and Cancel's visibility come from
 * static functions that read nothing but their arguments, so they can be called without a card. No
 * phase is stored here. Clicks on the two buttons leave as signals, and the card's texts stay as
 * they are until the owner calls setPhase() again.
 */
#include "Pages/DictateCard.h"

#include "Pages/DictateButton.h"
#include "Pages/HomeCard.h"
#include "Surfaces/Brand.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The title and detail start empty and Cancel's row is not hidden yet, so setPhase() has to run
// before the card shows a real state.
DictateCard::DictateCard(QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    m_button = new DictateButton(content);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    // The texts stand together, centred as a group beside the button, whatever the height
    // the row gives them.
    auto *text = new QVBoxLayout;
    text->setSpacing(6);
    text->addStretch(1);
    m_title = new QLabel(content);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Brand::Font::title2());
    text->addWidget(m_title);
    m_detail = HomeCard::note(QString(), content);
    text->addWidget(m_detail);
    // Cancel's row is hidden with it, its space above too.
    m_cancelRow = new QWidget(content);
    auto *cancelRow = new QHBoxLayout(m_cancelRow);
    cancelRow->setContentsMargins(0, 4, 0, 0);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_cancelRow);
    m_cancel->setAutoDefault(false);
    m_cancel->setMinimumHeight(30);
    cancelRow->addWidget(m_cancel);
    cancelRow->addStretch(1);
    text->addWidget(m_cancelRow);
    text->addStretch(1);
    row->addLayout(text, 1);
    HomeCard::wrap(this, content);

    connect(m_button, &QAbstractButton::clicked, this, &DictateCard::bigButtonClicked);
    connect(m_cancel, &QPushButton::clicked, this, &DictateCard::cancelClicked);
}

void DictateCard::setPhase(Phase phase, const HotkeyWording &wording)
{
    m_button->setPhase(phase);
    m_title->setText(statusTitle(phase));
    m_detail->setText(statusDetail(phase, wording));
    m_cancelRow->setVisible(canCancel(phase));
}

// Idle and inserting give false. Transcribing and inserting share a title, yet only transcribing
// offers Cancel.
bool DictateCard::canCancel(Phase phase)
{
    return phase == Phase::listening || phase == Phase::transcribing || phase == Phase::cleaning;
}

QString DictateCard::statusTitle(Phase phase)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a phase is added. The empty string after the switch is for a value outside the cases.
    switch (phase) {
    case Phase::idle:
        return QStringLiteral("Ready to dictate");
    case Phase::listening:
        return QStringLiteral("Tiko is listening");
    case Phase::cleaning:
        return QStringLiteral("Tiko is cleaning up your text");
    case Phase::transcribing:
    case Phase::inserting:
        return QStringLiteral("Tiko is writing it down");
    }
    return {};
}

QString DictateCard::workingDetail()
{
    return QStringLiteral("This happens on your computer. Nothing is uploaded.");
}

QString DictateCard::statusDetail(Phase phase, const HotkeyWording &wording)
{
    switch (phase) {
    case Phase::idle:
        // start() opens the sentence here, while stopNamingKey() below continues one after a
        // comma, so the two phrases are not interchangeable.
        return wording.start() + QStringLiteral(" or click the mic. Your words go where your cursor is in your other app.");
    case Phase::listening:
        return QStringLiteral("Speak normally. To finish, ") + wording.stopNamingKey()
            + QStringLiteral(" or click the red stop button. Your text goes where your cursor was.");
    case Phase::transcribing:
    case Phase::cleaning:
    case Phase::inserting:
        return workingDetail();
    }
    return {};
}
