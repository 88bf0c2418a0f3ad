/*
 * Measures and places the visible controls of an entry row, either on one line or with the buttons
 * on a second line below. The work starts from shown(), which splits the items into the fields'
 * line and the buttons. The width and height functions add those up, and fitsOnOneRow() compares
 * the sum with the width on offer. heightForWidth() and setGeometry() both ask it with the full
 * width, margins included, so the height promised matches the rows placed. Nothing is cached here;
 * the controls are measured afresh on each call.
 */
#include "Pages/EntryRowLayout.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <numeric>

EntryRowLayout::EntryRowLayout(QWidget *parent)
    : TaggedItemLayout(parent)
{
}

void EntryRowLayout::addField(QLineEdit *field)
{
    // The field tag is what lets the measuring code cast an item's widget to QLineEdit, so only
    // line edits may carry it.
    addTagged(field, Kind::field);
    // What a field needs follows its text.
    connect(field, &QLineEdit::textChanged, this, &QLayout::invalidate);
}

void EntryRowLayout::addMark(QWidget *widget)
{
    addTagged(widget, Kind::mark);
}

void EntryRowLayout::addButton(QWidget *widget)
{
    addTagged(widget, Kind::button);
}


// Gives the buttons for true, the fields and marks for false, in the order of m_items. A hidden
// widget's item counts as empty and is skipped, so it adds neither width nor spacing. The pointers
// lead into m_items and must not be kept once items are added or removed.
QList<const EntryRowLayout::Entry *> EntryRowLayout::shown(bool buttons) const
{
    QList<const Entry *> entries;
    for (const Entry &entry : m_items) {
        if (!entry.item->isEmpty() && (entry.tag == Kind::button) == buttons)
            entries.append(&entry);
    }
    return entries;
}

// Adds the room around the text to the wider of text and placeholder. A text of 80, a placeholder
// of 120 and 17 around them need 137, or the field's own minimum where that is larger.
int EntryRowLayout::neededWidth(const QLineEdit *field)
{
    // The style is asked for the contents rectangle with an option describing this field's frame.
    // The field's width less that rectangle's width is what the frame and padding take.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins textMargins = field->textMargins();
    // The field draws its text two pixels in from each side of its contents, and leaves room for the cursor.
    const int around = field->width() - contents.width() + textMargins.left() + textMargins.right() + 2 * 2 + 1;
    const QFontMetrics metrics = field->fontMetrics();
    const int text = std::max(metrics.horizontalAdvance(field->text()), metrics.horizontalAdvance(field->placeholderText()));
    return std::max(field->minimumSizeHint().width(), text + around);
}

int EntryRowLayout::fieldsLineWidth() const
{
    const QList<const Entry *> entries = shown(false);
    int width = 0;
    for (const Entry *entry : entries) {
        width += entry->tag == Kind::field ? neededWidth(static_cast<const QLineEdit *>(entry->item->widget()))
                                            : entry->item->sizeHint().width();
    }
    // Entries have one gap fewer than their number. The test keeps an empty line from counting
    // minus one gap.
    if (entries.size() > 1)
        width += int(entries.size() - 1) * spacingOrDefault();
    return width;
}

QSize EntryRowLayout::buttonsSize() const
{
    const QList<const Entry *> entries = shown(true);
    int width = 0;
    int height = 0;
    for (const Entry *entry : entries) {
        // placeButtons() uses the same size expression. If the two differed, the group would no
        // longer end at the trailing edge.
        const QSize size = entry->item->sizeHint().expandedTo(entry->item->minimumSize());
        width += size.width();
        height = std::max(height, size.height());
    }
    if (entries.size() > 1)
        width += int(entries.size() - 1) * spacingOrDefault();
    return {width, height};
}

int EntryRowLayout::fieldsLineHeight() const
{
    int height = 0;
    for (const Entry *entry : shown(false))
        height = std::max(height, entry->item->sizeHint().height());
    return height;
}

bool EntryRowLayout::fitsOnOneRow(int width) const
{
    const QMargins margins = contentsMargins();
    const int buttons = buttonsSize().width();
    // The gap counts only when there is something on both sides of it. Without margins, fields of
    // 200, a spacing of 8 and buttons of 90 fit in 298 but not in 297.
    const int gap = buttons > 0 && fieldsLineWidth() > 0 ? spacingOrDefault() : 0;
    return fieldsLineWidth() + gap + buttons <= width - margins.left() - margins.right();
}

// The result holds one width for each shown field, in order, and none for the marks; placeFields()
// relies on that when it steps through it. Marks and gaps are taken off the line first, and what
// is left is for the fields.
QList<int> EntryRowLayout::fieldWidths(int lineWidth) const
{
    QList<int> needs;
    int room = lineWidth;
    const QList<const Entry *> entries = shown(false);
    for (const Entry *entry : entries) {
        if (entry->tag == Kind::field)
            needs.append(neededWidth(static_cast<const QLineEdit *>(entry->item->widget())));
        else
            room -= entry->item->sizeHint().width();
    }
    if (entries.size() > 1)
        room -= int(entries.size() - 1) * spacingOrDefault();
    room = std::max(0, room);
    QList<int> widths(needs.size(), 0);
    const int needed = std::accumulate(needs.cbegin(), needs.cend(), 0);
    // With a room of 100, needs of 200 and 50 become 80 and 20. The product is formed in 64 bits
    // so that it cannot overflow an int before the division.
    if (needed > room) {
        // Too narrow for every text: each field gets its share of what it needs.
        for (qsizetype i = 0; i < needs.size(); ++i)
            widths[i] = needed > 0 ? int(qint64(room) * needs.at(i) / needed) : 0;
        return widths;
    }
    // Equal shares, except that a field whose text needs more than its share gets what it needs
    // and the others share the rest.
    QList<bool> settled(needs.size(), false);
    // Settling a wide field lowers the share of the others, so the passes repeat until one settles
    // nothing. With a room of 260 and needs of 200 and 50, the share is 130 and the first field
    // settles at 200. The next share is 60, which covers 50, so the second field stays open and
    // gets the 60. The room cannot become negative, because the needs together fit in it.
    for (bool changed = true; changed;) {
        changed = false;
        const auto open = qsizetype(std::count(settled.cbegin(), settled.cend(), false));
        // A line with marks only has no open field, and the division below would be by zero.
        if (open == 0)
            break;
        const int share = room / int(open);
        for (qsizetype i = 0; i < needs.size(); ++i) {
            if (!settled.at(i) && needs.at(i) > share) {
                settled[i] = true;
                widths[i] = needs.at(i);
                room -= needs.at(i);
                changed = true;
            }
        }
    }
    const auto open = qsizetype(std::count(settled.cbegin(), settled.cend(), false));
    int given = 0;
    for (qsizetype i = 0; i < needs.size(); ++i) {
        if (settled.at(i))
            continue;
        ++given;
        // The last open field takes what the rounding left.
        widths[i] = given == open ? room : room / int(open);
        room -= given == open ? 0 : widths[i];
    }
    return widths;
}

void EntryRowLayout::placeFields(const QRect &line) const
{
    const QList<int> widths = fieldWidths(line.width());
    int x = line.left();
    qsizetype field = 0;
    for (const Entry *entry : shown(false)) {
        const QSize hint = entry->item->sizeHint();
        const int width = entry->tag == Kind::field ? widths.at(field++) : hint.width();
        // Fields fill the line's height. Marks keep their own height, cut to the line's where they
        // are taller, and are centred in it.
        const int height = entry->tag == Kind::field ? line.height() : std::min(hint.height(), line.height());
        entry->item->setGeometry(QRect(x, line.top() + (line.height() - height) / 2, width, height));
        x += width + spacingOrDefault();
    }
}

void EntryRowLayout::placeButtons(int right, int top, int height) const
{
    // The right edge of a QRect is the last pixel inside it, hence the 1. An area 300 wide that
    // starts at 0 has its right edge at 299, and a group 100 wide then starts at 200.
    int x = right + 1 - buttonsSize().width();
    for (const Entry *entry : shown(true)) {
        const QSize size = entry->item->sizeHint().expandedTo(entry->item->minimumSize());
        entry->item->setGeometry(QRect(x, top + (height - size.height()) / 2, size.width(), size.height()));
        x += size.width() + spacingOrDefault();
    }
}

int EntryRowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int fields = fieldsLineHeight();
    const int buttons = buttonsSize().height();
    // Spacing between rows is added only when both groups exist and stand under each other.
    // Heights of 30 and 26 with a spacing of 8 give 64 then, and 30 on one row.
    const int rows = fitsOnOneRow(width) || fields == 0 || buttons == 0 ? std::max(fields, buttons)
                                                                          : fields + spacingOrDefault() + buttons;
    return margins.top() + rows + margins.bottom();
}

QSize EntryRowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int buttons = buttonsSize().width();
    const int gap = buttons > 0 && fieldsLineWidth() > 0 ? spacingOrDefault() : 0;
    const int width = margins.left() + fieldsLineWidth() + gap + buttons + margins.right();
    // This width is exactly what one row needs, so the height that comes back is that of one row.
    return {width, heightForWidth(width)};
}

// The buttons can go under the fields, so the wider of the two groups sets the width, not their
// sum. Fields count with their own minimum, which may be less than their text needs; fieldWidths()
// then shrinks them in proportion. The height is that of one row, and only heightForWidth() tells
// when two are needed.
QSize EntryRowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    int fields = 0;
    const QList<const Entry *> entries = shown(false);
    for (const Entry *entry : entries)
        fields += entry->item->minimumSize().width();
    if (entries.size() > 1)
        fields += int(entries.size() - 1) * spacingOrDefault();
    const int width = margins.left() + std::max(fields, buttonsSize().width()) + margins.right();
    const int height = margins.top() + std::max(fieldsLineHeight(), buttonsSize().height()) + margins.bottom();
    return {width, height};
}

void EntryRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QSize buttons = buttonsSize();
    const int fieldsHeight = fieldsLineHeight();
    // This has to choose as heightForWidth() does, or the second row would land outside the height
    // that was asked for.
    if (fitsOnOneRow(rect.width()) || fieldsHeight == 0 || buttons.isEmpty()) {
        const int height = std::max(fieldsHeight, buttons.height());
        const int gap = buttons.width() > 0 ? spacingOrDefault() : 0;
        // Either group may be the taller one. The fields' line is centred in the common height
        // here, and placeButtons() does the same for each button.
        placeFields(QRect(area.left(), area.top() + (height - fieldsHeight) / 2,
                          std::max(0, area.width() - buttons.width() - gap), fieldsHeight));
        placeButtons(area.right(), area.top(), height);
        return;
    }
    placeFields(QRect(area.left(), area.top(), area.width(), fieldsHeight));
    placeButtons(area.right(), area.top() + fieldsHeight + spacingOrDefault(), buttons.height());
}
