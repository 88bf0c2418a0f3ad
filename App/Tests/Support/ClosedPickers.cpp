/*
 * Decides for each shown combo box whether its current entry fits, by one of two ways. A picker
 * that records what it paints is judged by those runs of text; for another one the width of the
 * text is measured against the field its style would give it. An empty entry has nothing to
 * shorten and yields no fault.
 */
#include "ClosedPickers.h"

#include "Surfaces/PaintedText.h"

#include <QComboBox>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

LayoutFault fault(const QComboBox *combo, const QString &what, const QString &sizes)
{
    return {what, LayoutFault::objectPath(combo), combo->currentText(), sizes, {}};
}

std::optional<LayoutFault> checkPainted(const QComboBox *combo, const PaintedText &painted)
{
    const QList<PaintedTextRun> runs = painted.paintedText();
    // The run must equal the entry exactly, so an entry painted in two pieces counts as shortened,
    // and so does one not painted at all; the fault then lists no runs.
    const bool whole = std::any_of(runs.cbegin(), runs.cend(),
                                   [combo](const PaintedTextRun &run) { return run.text == combo->currentText(); });
    if (whole)
        return std::nullopt;
    QStringList shown;
    for (const PaintedTextRun &run : runs)
        shown << QStringLiteral("\"%1\" in %2").arg(run.text, LayoutFault::size(run.rect.size()));
    return fault(combo, QStringLiteral("a closed picker shortens its current entry"),
                 QStringLiteral("picker %1, shows %2").arg(LayoutFault::size(combo->size()), shown.join(QStringLiteral(", "))));
}

std::optional<LayoutFault> checkStyled(const QComboBox *combo)
{
    // QComboBox::initStyleOption() is protected, so the option is filled in by hand; what the
    // style needs to place the edit field has to be set here.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics = combo->fontMetrics();
    int needed = metrics.horizontalAdvance(combo->currentText());
    // The field has to hold the icon too: a text of 80 with an icon 16 wide needs 100, and a field
    // of exactly 100 passes.
    if (!option.currentIcon.isNull())
        needed += option.iconSize.width() + 4;
    if (needed <= field.width())
        return std::nullopt;
    return fault(combo, QStringLiteral("a combo box's text is wider than its edit field"),
                 QStringLiteral("combo box %1, field %2, text needs %3")
                     .arg(LayoutFault::size(combo->size()), LayoutFault::size(field.size()),
                          LayoutFault::size(QSize(needed, metrics.height()))));
}

} // namespace

std::optional<LayoutFault> ClosedPickers::check(const QComboBox *combo)
{
    // Null is expected: find() hands over the result of its cast for each widget, and one that is
    // not a combo box arrives here as null.
    if (!combo || combo->currentText().isEmpty())
        return std::nullopt;
    if (const auto *painted = dynamic_cast<const PaintedText *>(combo))
        return checkPainted(combo, *painted);
    return checkStyled(combo);
}

QList<LayoutFault> ClosedPickers::find(QWidget *root)
{
    QList<LayoutFault> faults;
    for (const QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (const std::optional<LayoutFault> found = check(qobject_cast<const QComboBox *>(widget)))
            faults << *found;
    }
    return faults;
}
