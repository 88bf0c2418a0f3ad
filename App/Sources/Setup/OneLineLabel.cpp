/*
 * Keeps the whole text in m_full and gives QLabel the elided version, worked out again on each
 * resize, show and font change.
 */
#include "Setup/OneLineLabel.h"

#include <QEvent>

OneLineLabel::OneLineLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent), m_full(text)
{
    setTextFormat(Qt::PlainText);
}

QSize OneLineLabel::minimumSizeHint() const
{
    // A letter and the ellipsis.
    const QMargins margins = contentsMargins();
    const int letter = m_full.isEmpty() ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("W…"));
    return {letter + margins.left() + margins.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

void OneLineLabel::fit()
{
    // Only a label on screen has the width its layout gives it.
    const int room = contentsRect().width() - 2 * margin();
    // Elision starts from m_full, not from text(), so a label that widens gets its words back.
    const QString shown = isVisible() ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full;
    // Setting a text can make the layout run again, so an unchanged one is left alone.
    if (shown != text())
        QLabel::setText(shown);
}

void OneLineLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void OneLineLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    fit();
}

void OneLineLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}
