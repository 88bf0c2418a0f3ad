/*
 * Shows a flat question mark button that, when clicked, stores its anchor in the defaults and
 * switches the main window's pages to help.
 */
#include "Surfaces/HelpLink.h"

#include "Store/Defaults.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/PlainToolTip.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QEvent>

HelpLink::HelpLink(const QString &anchor, const QString &topic, QWidget *parent)
    : QToolButton(parent), m_anchor(anchor)
{
    setAutoRaise(true);
    // Tab reaches the button, but a click does not take the focus away from the control in use.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(16, 16));
    paintMark();
    setToolTip(PlainToolTip::of(label(topic)));
    setAccessibleName(label(topic));
    connect(this, &QToolButton::clicked, this, [this] { open(m_anchor); });
}

void HelpLink::paintMark()
{
    // The secondary text colour of the appearance now, whatever surface the mark is on.
    const QColor secondary = TextTone::color(TextTone::Secondary, TextTone::isDark(palette()));
    setIcon(Symbol::icon(QStringLiteral("questionmark.circle"), secondary));
}

void HelpLink::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The icon is made in one fixed colour, so a change between the light and dark appearance
    // needs a new one.
    if (event->type() == QEvent::PaletteChange)
        paintMark();
}

QString HelpLink::label(const QString &topic)
{
    return QStringLiteral("Help for ") + topic;
}

void HelpLink::open(const QString &anchor)
{
    // Stored before the page is selected, so the anchor is already in place when the help page
    // comes up.
    Defaults::shared().setString(MainPages::helpAnchorKey, anchor);
    MainPages::select(MainPages::Page::help);
}
