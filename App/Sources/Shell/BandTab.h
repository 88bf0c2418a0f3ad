#pragma once

#include "Surfaces/MainPages.h"
#include "Surfaces/PaintedText.h"

#include <QAbstractButton>

// One page tab of the main window's band: the page's glyph and title on a capsule, white on
// the selected tab with the title in brand blue, and a faint white capsule under the pointer.
// A click, Space or a screen reader's press selects the tab and never unselects it: the tab
// whose page shows stays selected. Screen readers read it as a page tab, selected or not, in the
// page tab list that makeList() gives.
class BandTab : public QAbstractButton, public PaintedText
{
    Q_OBJECT

public:
    explicit BandTab(MainPages::Page page, QWidget *parent = nullptr);

    MainPages::Page page() const { return m_page; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    bool isHovered() const { return m_hovered; }

    // "Home (Ctrl+1)".
    static QString toolTipFor(MainPages::Page page);
    // The row the tabs are laid out in, read by screen readers as their page tab list.
    static QWidget *makeList(QWidget *parent);

    QSize sizeHint() const override;
    QList<PaintedTextRun> paintedText() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor foreground() const;
    QRectF glyphRect() const;
    QRectF textRect() const;

    MainPages::Page m_page;
    bool m_hovered = false;
};
