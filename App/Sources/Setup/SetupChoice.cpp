/*
 * Builds the same card as SetupRow, through its static makeContent() and paintCard(), on a button
 * instead of a plain widget. A click emits the button's signals but doesn't check it, because
 * nextCheckState() does nothing; the checked state and the icon change together in setSelected().
 * The owner has to call that on the chosen row and on the row that loses the choice.
 */
#include "Setup/SetupChoice.h"

#include "Setup/RowIcon.h"
#include "Setup/SetupRow.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ButtonText.h"
#include "Surfaces/ElidedLabel.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

SetupChoice::SetupChoice(const QString &symbol, const QString &title, const QString &detail, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_content(SetupRow::makeContent(this))
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    // The title may be a device's name: it names the button, and never makes a mnemonic.
    setText(ButtonText::fromData(title));
    // A screen reader gets both texts, as in "Headset, Connected"; an empty detail leaves no
    // trailing comma.
    setAccessibleName(detail.isEmpty() ? title : title + QStringLiteral(", ") + detail);

    m_icon = new RowIcon(symbol, this);
    m_content->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new ElidedLabel(title, Qt::ElideRight, this);
    m_title->setFont(Brand::Font::rowTitle());
    texts->addWidget(m_title);
    m_detail = new ElidedLabel(detail, Qt::ElideRight, this);
    m_detail->setFont(Brand::Font::rowDetail());
    TextTone::apply(m_detail, TextTone::Secondary);
    m_detail->setVisible(!detail.isEmpty());
    texts->addWidget(m_detail);
    m_content->addLayout(texts, 1);
    // The labels are parts of the button's face: clicks on them reach the button.
    for (QWidget *part : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title),
                          static_cast<QWidget *>(m_detail)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SetupChoice::setSelected(bool selected)
{
    setChecked(selected);
    m_icon->setSymbol(selected ? QStringLiteral("checkmark") : m_symbol);
    update();
}

QSize SetupChoice::sizeHint() const
{
    return m_content->sizeHint();
}

QSize SetupChoice::minimumSizeHint() const
{
    return m_content->minimumSize();
}

void SetupChoice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SetupRow::paintCard(painter, rect(), isChecked(), palette());
    if (hasFocus()) {
        // paintCard() restores the painter's state, so antialiasing has to be switched on again.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Brand::accentColor(), 2));
        // The pen is centred on the outline, so at an inset of 3 the ring covers 2 to 4 from the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 12, 12);
    }
}
