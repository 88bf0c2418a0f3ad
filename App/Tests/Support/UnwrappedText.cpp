/*
 * Reports views that scroll sideways although their text should wrap. find goes through the shown
 * widgets, check looks for a visible horizontal bar, and wrappingText decides whether the view
 * counts and gives the text to report.
 */
#include "UnwrappedText.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <optional>

namespace {

// The wrapping text the view shows, when its text should wrap at its width.
std::optional<QString> wrappingText(const QAbstractScrollArea *area)
{
    if (const auto *text = qobject_cast<const QTextEdit *>(area)) {
        if (text->lineWrapMode() != QTextEdit::NoWrap || text->isReadOnly())
            return text->toPlainText();
    } else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(area)) {
        if (plain->lineWrapMode() != QPlainTextEdit::NoWrap || plain->isReadOnly())
            return plain->toPlainText();
    } else if (const auto *scroll = qobject_cast<const QScrollArea *>(area); scroll && scroll->widget()) {
        // The search goes through all levels below the content widget, and the first label that
        // qualifies stands for the whole view.
        for (const QLabel *label : scroll->widget()->findChildren<QLabel *>()) {
            if (label->wordWrap() && !label->text().isEmpty() && label->isVisibleTo(scroll->widget()))
                return label->text();
        }
    }
    // Nothing is returned for views without text that should wrap; an empty text view still
    // returns an empty string and so counts.
    return std::nullopt;
}

void check(const QAbstractScrollArea *area, QList<LayoutFault> &faults)
{
    const QScrollBar *bar = area->horizontalScrollBar();
    if (!bar->isVisibleTo(area))
        return;
    const std::optional<QString> text = wrappingText(area);
    if (!text)
        return;
    // The bar's maximum is how far the content reaches past the viewport: 300 wide with a maximum
    // of 80 makes content 380 wide.
    const int viewport = area->viewport()->width();
    faults << LayoutFault{QStringLiteral("a view whose text should wrap scrolls sideways"),
                          LayoutFault::objectPath(area), *text,
                          QStringLiteral("view %1 wide, content %2 wide").arg(viewport).arg(viewport + bar->maximum()),
                          {}};
}

} // namespace

QList<LayoutFault> UnwrappedText::find(QWidget *root)
{
    QList<LayoutFault> faults;
    for (const QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget))
            check(area, faults);
    }
    return faults;
}
