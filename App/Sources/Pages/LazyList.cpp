/*
 * Shows a long list by building widgets only for the rows the view covers. Data changes,
 * scrolling, resizing and layout requests all end in relayout, which gets row positions from
 * recomputeTops, finds the first visible row with rowAt, makes or reuses widgets, measures them,
 * and repeats while heights still change. m_tops holds the positions and is rebuilt only when
 * m_topsStale is set, so code that changes the keys, the head or a height must set that flag.
 * Widgets, heights and estimates are looked up by key, so the keys of a list have to be distinct.
 */
#include "Pages/LazyList.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int passes = 3; // measuring rows can move others into view; a few passes settle it

} // namespace

LazyList::LazyList(Make make, Estimate estimate, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_make(std::move(make))
    , m_estimate(std::move(estimate))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
    // As in a QScrollArea: the rows take the page's roles, not those of an editing field, so
    // a label coloured as WindowText is drawn in its colour.
    viewport()->setBackgroundRole(QPalette::NoRole);
}

void LazyList::setRows(const QList<QUuid> &keys)
{
    m_keys = keys;
    // The stored heights and estimates stay: they belong to keys, so a row that moves or comes
    // back after a filter is not measured from scratch.
    m_topsStale = true;
    relayout(true);
}

void LazyList::setHead(QWidget *head)
{
    m_head = head;
    if (m_head->parentWidget() != viewport())
        m_head->setParent(viewport());
    m_head->show();
    m_topsStale = true;
    relayout();
}

void LazyList::refresh()
{
    relayout(true);
    Q_EMIT refreshed();
}

void LazyList::scrollTo(const QUuid &key)
{
    const qsizetype row = m_keys.indexOf(key);
    if (row < 0)
        return;
    // The tops may be out of date here, and the bar must be set from current ones. The entry at
    // row + 1 exists even for the last row, since m_tops has one more entry than there are rows.
    recomputeTops();
    const int top = m_tops[row];
    const int bottom = m_tops[row + 1];
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
    // Needed even when the bar did not move, since then no scrollContentsBy call places the rows.
    relayout();
}

void LazyList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LazyList::scrollContentsBy(int, int)
{
    relayout();
}

bool LazyList::viewportEvent(QEvent *event)
{
    // A child calling updateGeometry makes Qt post this event to the viewport, which has no layout
    // of its own.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyList::recomputeTops()
{
    const int width = viewport()->width();
    // Every height and guess was made for the old width, so all go. m_width starts at -1, which
    // makes the first call take this branch.
    if (width != m_width) {
        m_width = width;
        m_heights.clear();
        m_estimates.clear();
        m_topsStale = true;
    }
    if (m_head) {
        const int height = measure(m_head, width);
        if (height != m_headHeight) {
            m_headHeight = height;
            m_topsStale = true;
        }
    }
    if (!m_topsStale)
        return;
    m_topsStale = false;
    // With a head 100 high and rows of 40 and 60, the tops become 100, 140 and 200. An empty list
    // still gets one entry, so last() can be called on it.
    m_tops.resize(m_keys.size() + 1);
    int y = m_headHeight;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        m_tops[i] = y;
        const QUuid &key = m_keys[i];
        if (const auto measured = m_heights.constFind(key); measured != m_heights.constEnd()) {
            y += *measured;
            continue;
        }
        auto guessed = m_estimates.constFind(key);
        // The guess is kept, so the estimate function runs once for a key at a given width.
        if (guessed == m_estimates.constEnd())
            guessed = m_estimates.insert(key, m_estimate(int(i), width));
        y += *guessed;
    }
    m_tops[m_keys.size()] = y;
}

int LazyList::rowAt(int y) const
{
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y);
    // With tops 100, 140 and 200, y = 150 gives row 1. A y inside the head, such as 50, would give
    // -1 and is raised to row 0.
    return int(std::max<qsizetype>(0, (it - m_tops.cbegin()) - 1));
}

int LazyList::measure(QWidget *widget, int width) const
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

void LazyList::relayout(bool update)
{
    // Setting the bar's range or value below calls scrollContentsBy, which comes back here; the
    // nested call must not touch a half-built layout.
    if (m_laying)
        return;
    m_laying = true;
    QScrollBar *bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    QHash<QUuid, QWidget *> earlier = m_built; // widgets made before, to be kept where still in view
    QHash<QUuid, QWidget *> made;
    QList<QWidget *> dropped;
    QList<int> rows;

    recomputeTops();
    // The row at the top of the view and how far into it the view starts, to keep it in place;
    // while the head is in view, the view stays where it is.
    const int anchor = m_keys.isEmpty() || bar->value() < m_headHeight ? -1 : rowAt(bar->value());
    // With tops 100, 140 and 200 and the bar at 150, the anchor is row 1 and the offset 10.
    const int anchorOffset = anchor < 0 ? 0 : bar->value() - m_tops[anchor];

    for (int pass = 0; pass < passes; ++pass) {
        // The range goes first because setValue clamps to it.
        bar->setRange(0, std::max(0, m_tops.last() - viewHeight));
        bar->setPageStep(viewHeight);
        if (anchor >= 0)
            bar->setValue(m_tops[anchor] + anchorOffset);
        // Read back, since the bar may have clamped the value asked for.
        const int top = bar->value();
        bool measuredAnew = false;
        rows.clear();
        for (int row = m_keys.isEmpty() ? 0 : rowAt(top); row < m_keys.size() && m_tops[row] < top + viewHeight;
             ++row) {
            const QUuid &key = m_keys[row];
            QWidget *widget = made.value(key);
            if (!widget) {
                // Taking the widget out leaves in `earlier` just those no longer needed. `made`
                // outlives the pass, so the factory is asked at most once for a row in one layout.
                QWidget *kept = earlier.take(key);
                widget = kept && !update ? kept : m_make(row, kept);
                if (kept && kept != widget)
                    dropped.append(kept);
                if (widget->parentWidget() != viewport())
                    widget->setParent(viewport());
                made.insert(key, widget);
            }
            rows.append(row);
            const int height = measure(widget, m_width);
            // -1 stands for a row not measured yet.
            if (m_heights.value(key, -1) != height) {
                m_heights.insert(key, height);
                measuredAnew = true;
                m_topsStale = true;
            }
        }
        if (!measuredAnew)
            break;
        recomputeTops();
    }

    const int top = bar->value();
    m_built.clear();
    m_inView.clear();
    // Only the last pass counts: a widget made in an earlier pass for a row since pushed out of
    // view stays in `made` and is dropped below.
    for (const int row : std::as_const(rows)) {
        const QUuid &key = m_keys[row];
        QWidget *widget = made.take(key);
        widget->setGeometry(0, m_tops[row] - top, m_width, m_tops[row + 1] - m_tops[row]);
        widget->show();
        m_built.insert(key, widget);
        m_inView.append(key);
    }
    if (m_head)
        m_head->setGeometry(0, -top, m_width, m_headHeight);
    dropped += earlier.values();
    dropped += made.values();
    for (QWidget *widget : std::as_const(dropped)) {
        // A row may be dropped from inside one of its own signals: it goes once that returns.
        widget->hide();
        widget->deleteLater();
    }
    m_laying = false;
}
