#pragma once

#include "Pages/TaggedItemLayout.h"

// A bar of controls: the leading ones from the leading edge, the trailing ones at the trailing
// edge, on one row where the width holds them all at their preferred widths. Where it does not,
// the leading ones stand one above the other, the last of them centred on the trailing ones'
// line (the count over its button, the button in the row of buttons); where
// even that does not fit, the buttons take the compact size (their height, less room beside
// their titles) and stand so; only where that does not fit either, the trailing ones go to a
// second row, still at the trailing edge, at their own size. No control is ever squeezed below
// the width its text needs. Hidden controls take no room.
class ActionRowLayout : public TaggedItemLayout<bool, false>
{
public:
    enum class Arrangement { sideBySide, leadingStacked, compactStacked, twoRows };

    explicit ActionRowLayout(QWidget *parent = nullptr);

    void addLeading(QWidget *widget);
    void addTrailing(QWidget *widget);
    // How the controls stand at the width given.
    Arrangement arrangement(int width) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    enum class Size { own, compact };

    // A control's size at its own size or the compact one, whichever it has now.
    static QSize itemSize(const Entry &entry, Size size);
    // The width and height of one group of controls laid side by side.
    QSize groupSize(bool trailing, Size size = Size::own) const;
    // The width and height of the leading controls one above the other.
    QSize stackSize(Size size = Size::own) const;
    bool fitsStacked(int inside, Size size) const;
    // The height of the last of the leading controls, and that of the row where they stand
    // stacked: the ones above the last over the line the last shares with the trailing ones.
    int lastStackedHeight(Size size) const;
    int stackedRowHeight(Size size) const;
    // The height of the one row or of the two rows at the width given.
    int rowsHeight(int width) const;
};
