#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QUuid>
#include <QVector>

#include <functional>

// A vertical list that builds widgets only for the rows in view, so that a list of many
// thousand rows opens and filters as fast as a short one. Rows are named by keys. A row's
// widget is made when it comes into view, kept while it stays there, and dropped when it leaves;
// setRows and refresh hand the kept widgets back to the factory to bring them up to date, and
// nothing else does: a row that asks for a new layout is measured and placed again, never
// rebuilt (rebuilding it would ask again, for ever). Heights are measured for the rows that have
// been in view at the current width and estimated for the others; the row at the top of the
// view keeps its place when measured heights replace estimates. An optional head (a page's
// controls above its list) scrolls with the rows and is never dropped.
class LazyList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // The widget of a row: `kept` is the row's widget still in view, to be updated and returned,
    // or null for a new one.
    using Make = std::function<QWidget *(int row, QWidget *kept)>;
    // A guess of a row's height at a width, for rows not yet measured.
    using Estimate = std::function<int(int row, int width)>;

    explicit LazyList(Make make, Estimate estimate, QWidget *parent = nullptr);

    // The rows, in order. Widgets of rows that stay in view are kept.
    void setRows(const QList<QUuid> &keys);
    // The widget above the first row; the list takes it. Its height follows its size hint.
    void setHead(QWidget *head);
    // Hands every row in view to the factory again.
    void refresh();
    qsizetype rowCount() const { return m_keys.size(); }

    // The widget of a row while it is in view, else null.
    QWidget *widgetFor(const QUuid &key) const { return m_built.value(key); }
    // The rows in view, top to bottom.
    QList<QUuid> rowsInView() const { return m_inView; }
    // Scrolls so that the row is in view.
    void scrollTo(const QUuid &key);

Q_SIGNALS:
    // refresh() handed the rows in view to the factory again.
    void refreshed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    // Places the rows in view; `update` hands the kept widgets to the factory first.
    void relayout(bool update = false);
    void recomputeTops();
    int rowAt(int y) const;
    int measure(QWidget *widget, int width) const;

    Make m_make;
    Estimate m_estimate;
    QList<QUuid> m_keys;
    QHash<QUuid, int> m_heights;   // measured at m_width
    QHash<QUuid, int> m_estimates; // guessed at m_width
    bool m_topsStale = true;
    QVector<int> m_tops;         // m_tops[i] is the top of row i; the last one the total height
    QHash<QUuid, QWidget *> m_built;
    QWidget *m_head = nullptr;
    int m_headHeight = 0;
    QList<QUuid> m_inView;
    int m_width = -1;
    bool m_laying = false;
};
