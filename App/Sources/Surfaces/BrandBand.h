#pragma once

#include <QWidget>

// The gradient strip behind the main window's header: navy to blue, an orange glow near the
// leading edge, and a large faint mark cut off at the trailing edge. It shows no text.
class BrandBand : public QWidget
{
    Q_OBJECT

public:
    explicit BrandBand(QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &rect, bool rightToLeft = false);

protected:
    void paintEvent(QPaintEvent *event) override;
};
