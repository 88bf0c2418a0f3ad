#pragma once

#include "Pages/TaggedItemLayout.h"

class QLineEdit;

// An entry row: fields, with small fixed marks between them, and buttons at the trailing edge.
// The buttons keep the width their text needs and the fields share the rest, equally where that
// shows every field's text (or placeholder) whole, otherwise each field first gets what its text
// needs. Where one row cannot give the fields that, the buttons go under them, still at the
// trailing edge, and the fields share the whole width. Hidden controls take no room.
// What a control is in an entry row.
enum class EntryRowPart { field, mark, button };

class EntryRowLayout : public TaggedItemLayout<EntryRowPart, EntryRowPart::mark>
{
public:
    explicit EntryRowLayout(QWidget *parent = nullptr);

    void addField(QLineEdit *field);
    // A control beside the fields, like the arrow between two of them, at its preferred size.
    void addMark(QWidget *widget);
    void addButton(QWidget *widget);
    // True when the width given holds the fields at their texts' widths and the buttons on one row.
    bool fitsOnOneRow(int width) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    using Kind = EntryRowPart;
    QList<const Entry *> shown(bool buttons) const;
    // The width a field needs to show its text and its placeholder whole.
    static int neededWidth(const QLineEdit *field);
    // The fields' line at its texts' widths, and the buttons' group at theirs.
    int fieldsLineWidth() const;
    QSize buttonsSize() const;
    int fieldsLineHeight() const;
    // Each shown field's width when the fields' line is that wide.
    QList<int> fieldWidths(int lineWidth) const;
    void placeFields(const QRect &line) const;
    void placeButtons(int right, int top, int height) const;
};
