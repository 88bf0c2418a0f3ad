#include "Surfaces/HelpLink.h"

#include "Store/Defaults.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/PlainToolTip.h"
#include "Surfaces/Symbol.h"

HelpLink::HelpLink(const QString &anchor, const QString &topic, QWidget *parent)
    : QToolButton(parent), m_anchor(anchor)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setIcon(Symbol::icon(QStringLiteral("questionmark.circle"), palette().color(QPalette::PlaceholderText)));
    setIconSize(QSize(16, 16));
    setToolTip(PlainToolTip::of(label(topic)));
    setAccessibleName(label(topic));
    connect(this, &QToolButton::clicked, this, [this] { open(m_anchor); });
}

QString HelpLink::label(const QString &topic)
{
    return QStringLiteral("Help for ") + topic;
}

void HelpLink::open(const QString &anchor)
{
    Defaults::shared().setString(MainPages::helpAnchorKey, anchor);
    MainPages::select(MainPages::Page::help);
}
