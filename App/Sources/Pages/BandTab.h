#pragma once

#include "Pages/WendlowMainView.h"
#include "Surfaces/PaintedText.h"

#include <QAbstractButton>

// One page tab of the main window's band: the page's glyph and title on a capsule, white on
// the selected tab with the title in brand blue, and a faint white capsule under the pointer.
class BandTab : public QAbstractButton, public PaintedText
{
    Q_OBJECT

public:
    explicit BandTab(WendlowMainView::Page page, QWidget *parent = nullptr);

    WendlowMainView::Page page() const { return m_page; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    bool isHovered() const { return m_hovered; }

    // "Home (Ctrl+1)".
    static QString toolTipFor(WendlowMainView::Page page);

    QSize sizeHint() const override;
    QList<PaintedTextRun> paintedText() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor foreground() const;
    QRectF glyphRect() const;
    QRectF textRect() const;

    WendlowMainView::Page m_page;
    bool m_hovered = false;
};
