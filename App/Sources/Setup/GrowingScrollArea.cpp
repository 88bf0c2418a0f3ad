/*
 * Reports size hints that follow the content's height up to a room set from outside, and scrolls
 * beyond that. An event filter on the content asks for a new layout when its rows change, and the
 * same filter on the vertical bar turns its own showing and hiding into scrollBarShown().
 */
#include "Setup/GrowingScrollArea.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

GrowingScrollArea::GrowingScrollArea(QWidget *content, int least, QWidget *parent)
    : QScrollArea(parent), m_least(least), m_room(least)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The scroll area takes ownership of the content here.
    setWidget(content);
    content->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
}

void GrowingScrollArea::setRoom(int height)
{
    // Raised before the comparison, so that different heights below the least do not each cause a
    // new layout.
    height = std::max(height, m_least);
    if (height == m_room)
        return;
    m_room = height;
    updateGeometry();
}

int GrowingScrollArea::contentHeight(int width) const
{
    const QWidget *content = widget();
    const int frame = 2 * frameWidth();
    const int inside = width - frame;
    // Wrapped text needs the height for the real inner width; without a usable width the plain
    // size hint has to do.
    if (content->hasHeightForWidth() && inside > 0)
        return content->heightForWidth(inside) + frame;
    return content->sizeHint().height() + frame;
}

int GrowingScrollArea::leastHeight(int width) const
{
    if (!widget())
        return m_least;
    // With a least of 170, content of 120 gives 120 and content of 600 gives 170.
    return std::min(contentHeight(width), m_least);
}

QSize GrowingScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    const QSize hint = content->sizeHint() + QSize(frame, frame);
    if (hint.height() <= m_room)
        return hint;
    // Taller content will scroll, so the bar's width is added to keep it from taking width from
    // the content.
    return {hint.width() + verticalScrollBar()->sizeHint().width(), m_room};
}

bool GrowingScrollArea::hasHeightForWidth() const
{
    return widget() != nullptr;
}

int GrowingScrollArea::heightForWidth(int width) const
{
    if (!widget())
        return QScrollArea::heightForWidth(width);
    return std::min(contentHeight(width), m_room);
}

bool GrowingScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A row added or removed, or a text that changed its height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The bar shown or hidden by the area itself, not with the window around it.
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const bool shown = verticalScrollBar()->isVisibleTo(this);
        if (shown != m_barShown) {
            m_barShown = shown;
            Q_EMIT scrollBarShown(shown);
        }
    }
    // The base class filters the same objects for its own scrolling, so the event must still reach
    // it.
    return QScrollArea::eventFilter(watched, event);
}
