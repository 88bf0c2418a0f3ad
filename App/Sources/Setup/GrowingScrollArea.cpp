#include "Setup/GrowingScrollArea.h"

#include <QEvent>
#include <QScrollBar>

GrowingScrollArea::GrowingScrollArea(QWidget *content, int tallest, QWidget *parent)
    : QScrollArea(parent), m_tallest(tallest)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMaximumHeight(tallest);
    setWidget(content);
    content->installEventFilter(this);
}

int GrowingScrollArea::contentHeight(int width) const
{
    const QWidget *content = widget();
    const int inside = width - 2 * frameWidth();
    if (content->hasHeightForWidth() && inside > 0)
        return content->heightForWidth(inside);
    return content->sizeHint().height();
}

QSize GrowingScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    const QSize hint = content->sizeHint() + QSize(frame, frame);
    if (hint.height() <= m_tallest)
        return hint;
    return {hint.width() + verticalScrollBar()->sizeHint().width(), m_tallest};
}

bool GrowingScrollArea::hasHeightForWidth() const
{
    return widget() && widget()->hasHeightForWidth();
}

int GrowingScrollArea::heightForWidth(int width) const
{
    if (!widget())
        return QScrollArea::heightForWidth(width);
    return qMin(contentHeight(width) + 2 * frameWidth(), m_tallest);
}

bool GrowingScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A row added or removed, or a text that changed its height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
