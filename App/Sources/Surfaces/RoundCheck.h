#pragma once

#include <QCheckBox>

// The round check of a list whose items are picked: an empty ring in the secondary colour, or a
// disc in the link colour with a white tick once picked. A check that cannot be ticked shows the
// same ring; it only takes no clicks. It is drawn in the palette's colours at paint time, so it
// follows the appearance. To the keyboard and to screen readers it is a check box without a
// text; its whole square takes a click.
class RoundCheck : public QCheckBox
{
    Q_OBJECT

public:
    // The side of the glyph, in logical pixels.
    static constexpr int side = 20;

    explicit RoundCheck(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
