#pragma once

#include <QList>
#include <QString>

// How a licence text, hard-wrapped by its authors, is laid out in a view of a given number of
// columns of a fixed-width font. A run of lines that all fit keeps the authors' lines. From a
// line that does not fit, the words of its paragraph flow to the view's width, keeping the
// paragraph's indentation (a list item's lines hang under its text), and come back to the
// authors' lines as soon as one ends where the flow does; a flowed line never holds one word
// alone when the line above can spare one, and a word longer than a line (a path, an address)
// is broken at the line's end. Blank lines (and the lone "." of Debian's copyright files),
// centred lines, rules of dashes and the starts of list items, copyright lines and "Field:"
// lines keep their own lines. Tabs become spaces to the next multiple of eight.
//
// A line of the text continues the one before it only when that one was full: the first word
// of the line would not have fitted after it within the paragraph's width (its longest line, or
// 80 columns when longer) less an eighth, and the two are not entries of a list (one word
// each: file names, say). It has no view of its own and measures nothing: one
// column is one character.
class LicenseLayout
{
public:
    struct Line
    {
        QString text;
        // The line of the text (from 0) where the shown line starts.
        int source = 0;

        bool operator==(const Line &) const = default;
    };

    static constexpr int tabWidth = 8;

    // The lines to show in a view `columns` wide (at least 1).
    static QList<Line> lines(const QString &text, int columns);
    // The same lines joined by "\n".
    static QString text(const QString &text, int columns);
};
