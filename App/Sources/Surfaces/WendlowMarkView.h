#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// Shows the brand mark at any size, in the largest centred square of its rectangle.
// Screen readers skip it.
class WendlowMarkView : public QWidget
{
    Q_OBJECT

public:
    struct Style
    {
        enum class Kind { watermark, icon, glyph };
        Kind kind = Kind::glyph;
        QColor color; // the fill of the watermark

        static Style watermark(const QColor &color) { return {Kind::watermark, color}; }
        static Style icon() { return {Kind::icon, {}}; }
        static Style glyph() { return {Kind::glyph, {}}; }
    };

    explicit WendlowMarkView(Style style, QWidget *parent = nullptr);

    Style style() const { return m_style; }
    void setStyle(Style style);

    // Draws the mark into rect with an ordinary (y-down) painter; other surfaces reuse it.
    static void paint(QPainter &painter, const QRectF &rect, const Style &style);
    static QImage render(const Style &style, const QSize &size, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
};
