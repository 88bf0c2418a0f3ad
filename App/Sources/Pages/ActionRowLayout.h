#pragma once

#include "Pages/TaggedItemLayout.h"

// A bar of controls: the leading ones from the leading edge, the trailing ones at the trailing
// edge, on one row where the width holds them all at their preferred widths. Where it does not,
// the trailing ones go to a second row, still at the trailing edge, so that no control is ever
// squeezed below the width its text needs. Hidden controls take no room.
class ActionRowLayout : public TaggedItemLayout<bool, false>
{
public:
    explicit ActionRowLayout(QWidget *parent = nullptr);

    void addLeading(QWidget *widget);
    void addTrailing(QWidget *widget);
    // True when the width given holds every control on one row.
    bool fitsOnOneRow(int width) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // The width and height of one group of controls laid side by side.
    QSize groupSize(bool trailing) const;
};
