#pragma once

#include <QStyledItemDelegate>

// How a row of a sidebar looks, drawn by the Help page's sidebar rows and, as an item delegate,
// by the list of the licences sheet. A section row (or a list item) is drawn in the body font on
// a brand-tinted rounded fill in the brand text colour while selected, with a faint fill while
// the pointer is over it; a sub-section row is indented, smaller and secondary, and selected by
// its colour alone. The title takes at most two lines, the second one elided.
class SidebarRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct Look
    {
        bool child = false;
        bool selected = false;
        bool hovering = false;
        bool focused = false;
    };

    // The space the painted rows of a list leave between each other.
    static constexpr int rowSpacing = 2;

    explicit SidebarRowDelegate(QObject *parent = nullptr);

    static QFont titleFont(bool child, bool selected);
    static QMargins textMargins(bool child);
    // The title as laid out in that width: one or two lines, the second one elided.
    static QStringList lines(const QString &title, const QFont &font, int width);
    static int heightForWidth(const QString &title, bool child, bool selected, int width);
    static void paintRow(QPainter &painter, const QRect &rect, const QString &title, const Look &look,
                         const QPalette &palette);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
