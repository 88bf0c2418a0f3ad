#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

// What a widget that draws its own text puts on screen, for the tools that check a window's
// layout: each run of text with the rectangle it is drawn into (in the widget's coordinates),
// its font and its colour. A run that is shortened with "…" when it does not fit says so.
struct PaintedTextRun
{
    QString text;
    QRect rect;
    QFont font;
    QColor colour;
    bool elidesOnPurpose = false;
};

class PaintedText
{
public:
    virtual ~PaintedText() = default;
    virtual QList<PaintedTextRun> paintedText() const = 0;
};
