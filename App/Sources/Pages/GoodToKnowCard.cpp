/*
 * Builds a tinted card with a lightbulb, a headline, one row per tip and a button. The constructor
 * puts it together once, so the choice of tips is settled there; later only the lightbulb is drawn
 * again. A press of the button goes out as dismissed(), and the card does not hide itself.
 */
#include "Pages/GoodToKnowCard.h"

#include "Pages/HomeCard.h"
#include "Pages/TipRow.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GoodToKnowCard::GoodToKnowCard(bool trayAvailable, QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    QVBoxLayout *column = HomeCard::column(content, 10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_glyph = new QLabel(content);
    drawGlyph();
    header->addWidget(m_glyph);
    header->addWidget(HomeCard::headline(QStringLiteral("Good to know"), content));
    header->addStretch(1);
    m_gotIt = new QPushButton(QStringLiteral("Got It"), content);
    m_gotIt->setAutoDefault(false);
    header->addWidget(m_gotIt);
    column->addLayout(header);

    for (const QString &tip : tips(trayAvailable))
        column->addWidget(new TipRow(tip, content));
    HomeCard::wrap(this, content, CardBackground::Look::tint(Brand::accentColor()));

    connect(m_gotIt, &QPushButton::clicked, this, &GoodToKnowCard::dismissed);
}

// The pixmap has its colour baked in, so a new palette needs a new one.
void GoodToKnowCard::drawGlyph()
{
    m_glyph->setPixmap(Symbol::icon(QStringLiteral("lightbulb"), palette().color(QPalette::WindowText), 16).pixmap(16, 16));
}

void GoodToKnowCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // drawGlyph() needs the label, which is null until the constructor has made it.
    if (event->type() == QEvent::PaletteChange && m_glyph)
        drawGlyph();
}

// Three tips with a tray, two without: the one on the Dictate button then loses its words on the
// panel, and the one on the icon goes.
QStringList GoodToKnowCard::tips(bool trayAvailable)
{
    QStringList tips{QStringLiteral("You can close this window. Wendlow keeps running, and your hotkey still works in "
                                    "every app. It also opens by itself when you log in (turn that off in "
                                    "**Settings > Open at login**).")};
    if (trayAvailable) {
        tips << QStringLiteral("The floating Dictate button can be turned on or off in **Settings** or from the panel.")
             << QStringLiteral("The Wendlow icon in the panel (the ring with cat ears) opens this window again, shows "
                               "what Wendlow is doing, and gets you to Settings any time.");
    } else {
        tips << QStringLiteral("The floating Dictate button can be turned on or off in **Settings**.");
    }
    return tips;
}
