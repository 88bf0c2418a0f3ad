/*
 * Measures whether the text and contents of shown widgets fit the space they were given, using
 * each widget's own font, style and current geometry. find() passes the shown widgets one by one
 * to check(), which runs the parent and layout tests, then at most one test chosen by widget
 * class, then the scroll and painted text tests where they apply. The tests append to one shared
 * list, so a single widget can bring several faults and an empty list means that none was found.
 * described() turns that same list into lines of text.
 */
#include "CutText.h"

#include "ClosedPickers.h"

#include "Surfaces/PaintedText.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

namespace {

QString sizeText(const QSize &size)
{
    return LayoutFault::size(size);
}

// Fills LayoutFault by position, so the order here has to follow the order of its members. The
// last member stays empty.
LayoutFault fault(const QWidget *widget, const QString &what, const QString &text, const QString &sizes)
{
    return {what, LayoutFault::objectPath(widget), text, sizes, {}};
}

// Gives the width of the widest line, since the text may hold line breaks: "Save\nall files" needs
// the width of "all files". TextShowMnemonic keeps the shortcut's ampersand out of the measure, so
// "&Open" counts as "Open".
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.size(Qt::TextShowMnemonic, line).width());
    return widest;
}

// A wrapping label is judged by height alone, because its lines adapt to the width. A single-line
// label is held to its size hint in both directions. Labels that are empty or show a pixmap have
// no text to cut.
void checkLabel(const QLabel *label, QList<LayoutFault> &faults)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            faults << fault(label, QStringLiteral("a wrapping label is lower than its height for its width"),
                            label->text(),
                            QStringLiteral("%1, needs height %2").arg(sizeText(label->size())).arg(needed));
        return;
    }
    // A pixel of the line's leading under the descenders may go.
    const QSize needed = label->sizeHint();
    // With a needed height of 17, a label 16 high passes and one 15 high is reported. The width
    // has no such allowance.
    if (needed.width() > label->width() || needed.height() - 1 > label->height())
        faults << fault(label, QStringLiteral("a single-line label is smaller than its text"), label->text(),
                        QStringLiteral("%1, needs %2").arg(sizeText(label->size()), sizeText(needed)));
}

// The options the style draws a button with, as the button itself fills them in.
QStyleOptionButton buttonOption(const QAbstractButton *button)
{
    // initFrom sets the state, rectangle, palette, font metrics and direction, but not the text,
    // the icon or the button features, which a style may consult when it works out the contents
    // rectangle.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // For a check box or radio button the cast gives null and the features stay empty, so the menu
    // arrow in checkButtonText() can only count for push buttons.
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    return option;
}

// A button's text, its icon and its menu arrow against the style's contents rectangle.
void checkButtonText(const QAbstractButton *button, QStyle::SubElement element, const QString &what,
                     QList<LayoutFault> &faults)
{
    if (button->text().isEmpty())
        return;
    const QStyleOptionButton option = buttonOption(button);
    // The element has to match the kind of button: for a check box or radio button the contents
    // rectangle leaves out the indicator, so the text is held against the room beside it and not
    // the whole widget.
    const QRect contents = button->style()->subElementRect(element, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    // The needed width adds up from its parts: text 60 wide with an icon 16 wide needs 60 + 16 + 4
    // = 80, so a contents rectangle 79 wide is reported. A menu adds the style's indicator width.
    int needed = textWidth(metrics, button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    if (option.features & QStyleOptionButton::HasMenu)
        needed += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    // Only the width decides. The font height goes into the report for the reader.
    if (needed > contents.width())
        faults << fault(button, what, button->text(),
                        QStringLiteral("button %1, contents %2, text needs %3")
                            .arg(sizeText(button->size()), sizeText(contents.size()),
                                 sizeText(QSize(needed, metrics.height()))));
}

// An icon-only tool button draws no text, so there is nothing to cut. The others are held to their
// size hint, which already counts text and icon as the button style arranges them.
void checkToolButton(const QToolButton *button, QList<LayoutFault> &faults)
{
    if (button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    const QSize needed = button->sizeHint();
    if (needed.width() > button->width() || needed.height() > button->height())
        faults << fault(button, QStringLiteral("a tool button is smaller than its text and icon"), button->text(),
                        QStringLiteral("%1, needs %2").arg(sizeText(button->size()), sizeText(needed)));
}

// The rectangle a line edit writes its text into: the style's contents rectangle less the
// text margins, the buttons inside the field and the field's own two-pixel margin.
QRect lineEditTextRect(const QLineEdit *edit)
{
    // QLineEdit::initStyleOption is protected, so the frame option is filled in here from the
    // public getters. A field without a frame gets line width 0, otherwise the style would take
    // off a border that is not drawn.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    QRect rect = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    rect = rect.marginsRemoved(edit->textMargins());
    // Visible child widgets, such as a clear button, take room from the side their centre lies on.
    // In a field 200 wide, a child covering x 176 to 195 has its centre at 185, so the text may
    // reach x 175 at most. The max and min keep the tightest limit when several children share a
    // side.
    for (const QObject *child : edit->children()) {
        const auto *inside = qobject_cast<const QWidget *>(child);
        if (!inside || !inside->isVisibleTo(edit) || inside->width() <= 0)
            continue;
        if (inside->geometry().center().x() < edit->width() / 2)
            rect.setLeft(std::max(rect.left(), inside->geometry().right() + 1));
        else
            rect.setRight(std::min(rect.right(), inside->geometry().left() - 1));
    }
    return rect.adjusted(2, 1, -2, -1);
}

void checkLineEdit(const QLineEdit *edit, QList<LayoutFault> &faults)
{
    const QRect rect = lineEditTextRect(edit);
    const QFontMetrics metrics = edit->fontMetrics();
    // Text and placeholder are measured separately, although the field shows one at a time, so a
    // placeholder that is too long is found even while the field holds text. Fields with another
    // echo mode do not simply show their text, and both their strings are skipped.
    for (const QString &text : {edit->text(), edit->placeholderText()}) {
        if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
            continue;
        const QSize needed(metrics.horizontalAdvance(text), metrics.height());
        if (needed.width() > rect.width())
            faults << fault(edit, QStringLiteral("a field's text or placeholder is wider than its text rectangle"), text,
                            QStringLiteral("field %1, text rectangle %2, text needs %3")
                                .arg(sizeText(edit->size()), sizeText(rect.size()), sizeText(needed)));
    }
}

void checkPaintedText(const QWidget *widget, const PaintedText &painted, QList<LayoutFault> &faults)
{
    for (const PaintedTextRun &run : painted.paintedText()) {
        if (run.text.isEmpty() || run.elidesOnPurpose)
            continue;
        // Each run brings its own font, which need not be the widget's, and is measured as one
        // line.
        const QFontMetrics metrics(run.font);
        const QSize needed(metrics.horizontalAdvance(run.text), metrics.height());
        // Painting is clipped to the widget, so only the overlap counts: a run's rectangle 120
        // wide at x 100 in a widget 200 wide leaves 100 for the text.
        const QRect inside = run.rect.intersected(widget->rect());
        if (needed.width() > inside.width() || needed.height() > inside.height())
            faults << fault(widget, QStringLiteral("painted text is larger than the rectangle it is drawn into"),
                            run.text,
                            QStringLiteral("widget %1, text rectangle %2 (within the widget %3), text needs %4")
                                .arg(sizeText(widget->size()), sizeText(run.rect.size()), sizeText(inside.size()),
                                     sizeText(needed)));
    }
}

// Accepts null, for a widget without a parent. Comparing with viewport() keeps other children of a
// scroll area, such as its scroll bars, from passing as the viewport.
bool isScrollViewport(const QWidget *widget)
{
    const auto *area = widget ? qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) : nullptr;
    return area && area->viewport() == widget;
}

void checkInsideParent(const QWidget *widget, QList<LayoutFault> &faults)
{
    const QWidget *parent = widget->parentWidget();
    // A window is placed on the screen and not within its parent, and the content of a viewport
    // may rightly reach beyond it, so neither is tested.
    if (!parent || widget->isWindow() || isScrollViewport(parent))
        return;
    // Touching the edge is allowed: in a parent 100 wide, a child at x 10 may be 90 wide but not
    // 91.
    if (!parent->rect().contains(widget->geometry()))
        faults << fault(widget, QStringLiteral("a widget reaches outside its parent"), {},
                        QStringLiteral("geometry %1,%2 %3 in a parent of %4")
                            .arg(widget->x())
                            .arg(widget->y())
                            .arg(sizeText(widget->size()), sizeText(parent->size())));
}

void checkLayout(const QWidget *widget, QList<LayoutFault> &faults)
{
    const QLayout *layout = widget->layout();
    // A disabled layout does not arrange the widget, so its minimum says nothing about the
    // widget's size.
    if (!layout || !layout->isEnabled())
        return;
    const QSize minimum = layout->totalMinimumSize();
    if (minimum.width() > widget->width() || minimum.height() > widget->height())
        faults << fault(widget, QStringLiteral("a layout's minimum is larger than its widget"), {},
                        QStringLiteral("widget %1, layout minimum %2")
                            .arg(sizeText(widget->size()), sizeText(minimum)));
}

void checkSideways(const QAbstractScrollArea *area, QList<LayoutFault> &faults)
{
    // With another policy the user can still scroll to the hidden part, so wide content is no
    // fault there.
    if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        return;
    const int viewport = area->viewport()->width();
    int content = 0;
    if (const auto *scroll = qobject_cast<const QScrollArea *>(area); scroll && scroll->widget()) {
        // The minimum size hint is included because a widget squeezed to the view's width would
        // otherwise seem to fit while its own contents need more.
        content = std::max(scroll->widget()->width(), scroll->widget()->minimumSizeHint().width());
    } else if (const auto *text = qobject_cast<const QTextEdit *>(area)) {
        // Rounded up, so that a part of a pixel counts: a document 300.2 wide needs 301.
        content = int(std::ceil(text->document()->size().width()));
    } else {
        // A hidden scroll bar still keeps its range, and its maximum is how far the content runs
        // past the view: a view 300 wide with a maximum of 40 has content 340 wide. A maximum of 0
        // gives 0, which never exceeds the view.
        content = area->horizontalScrollBar()->maximum() > 0 ? viewport + area->horizontalScrollBar()->maximum() : 0;
    }
    if (content > viewport)
        faults << fault(area, QStringLiteral("content is wider than a view that cannot scroll sideways"), {},
                        QStringLiteral("view %1 wide, content %2 wide").arg(viewport).arg(content));
}

void check(const QWidget *widget, QList<LayoutFault> &faults)
{
    static const QString toggleFault =
        QStringLiteral("a check box or radio button's text is wider than its contents rectangle");
    checkInsideParent(widget, faults);
    checkLayout(widget, faults);
    // The first matching class wins, so a widget gets one of these tests at most. A new branch for
    // a subclass has to come before the branch of its base class.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        checkLabel(label, faults);
    else if (const auto *button = qobject_cast<const QPushButton *>(widget))
        checkButtonText(button, QStyle::SE_PushButtonContents,
                        QStringLiteral("a button's text is wider than its contents rectangle"), faults);
    else if (const auto *box = qobject_cast<const QCheckBox *>(widget))
        checkButtonText(box, QStyle::SE_CheckBoxContents, toggleFault, faults);
    else if (const auto *radio = qobject_cast<const QRadioButton *>(widget))
        checkButtonText(radio, QStyle::SE_RadioButtonContents, toggleFault, faults);
    else if (const auto *tool = qobject_cast<const QToolButton *>(widget))
        checkToolButton(tool, faults);
    else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        checkLineEdit(edit, faults);
    else if (const std::optional<LayoutFault> picker = ClosedPickers::check(qobject_cast<const QComboBox *>(widget)))
        faults << *picker;
    // These two tests stand outside the chain, because a widget already matched by class may also
    // paint text of its own, and a scroll area may do so as well.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget))
        checkSideways(area, faults);
    if (const auto *painted = dynamic_cast<const PaintedText *>(widget))
        checkPaintedText(widget, *painted, faults);
}

} // namespace

QList<LayoutFault> CutText::find(QWidget *root)
{
    QList<LayoutFault> faults;
    for (const QWidget *widget : LayoutFault::shownWidgets(root))
        check(widget, faults);
    return faults;
}

QStringList CutText::described(QWidget *root)
{
    QStringList lines;
    // Faults of the parent, layout and sideways tests carry no text and show as a pair of empty
    // quotes. One arg() call with all four strings replaces them in a single pass, so a "%1"
    // within a widget's text is left as it is.
    for (const LayoutFault &fault : find(root))
        lines << QStringLiteral("%1 %2: \"%3\" %4").arg(fault.what, fault.path, fault.text, fault.sizes);
    return lines;
}
