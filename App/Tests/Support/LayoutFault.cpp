/*
 * Turns a fault into printable lines and holds what the layout checks share: the path that names a
 * widget, the size format and the list of widgets worth looking at. A check fills in the fields it
 * has something for, and lines() leaves out the rows of a null text or of empty sizes and colours.
 */
#include "LayoutFault.h"

#include <QSize>
#include <QWidget>

QStringList LayoutFault::lines(const QString &appearance, const QString &windowSize) const
{
    QStringList out{QStringLiteral("FAULT: ") + what, QStringLiteral("  appearance: ") + appearance,
                    QStringLiteral("  window size: ") + windowSize, QStringLiteral("  widget: ") + path};
    // Null and empty differ here: a text that is empty but not null still prints as "". The cut to
    // 160 characters and the replaced line breaks keep the row to one line.
    if (!text.isNull())
        out << QStringLiteral("  text: \"%1\"").arg(text.left(160).replace(QLatin1Char('\n'), QStringLiteral("⏎")));
    if (!sizes.isEmpty())
        out << QStringLiteral("  sizes: ") + sizes;
    if (!colours.isEmpty())
        out << QStringLiteral("  colours: ") + colours;
    return out;
}

QString LayoutFault::objectPath(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget()) {
        QString part = QString::fromLatin1(at->metaObject()->className());
        if (!at->objectName().isEmpty())
            part += QLatin1Char('#') + at->objectName();
        // The walk ends at the window, so the window itself gets no place among siblings.
        if (const QWidget *parent = at->isWindow() ? nullptr : at->parentWidget()) {
            int index = 0;
            int count = 0;
            for (const QObject *sibling : parent->children()) {
                // Only exactly the same class counts, not a subclass. The second of three QLabels
                // becomes "QLabel[1]", while a lone one keeps its bare class name.
                if (sibling->metaObject() != at->metaObject())
                    continue;
                if (sibling == at)
                    index = count;
                ++count;
            }
            if (count > 1)
                part += QStringLiteral("[%1]").arg(index);
        }
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

QString LayoutFault::size(const QSize &size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

QList<QWidget *> LayoutFault::shownWidgets(QWidget *root)
{
    QList<QWidget *> shown;
    if (!root)
        return shown;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // isVisibleTo() asks whether the widget would show if root did, so this also works on a
        // root that is not on screen. Comparing windows leaves out dialogs and popups that are
        // children of root but windows of their own.
        if (widget->window() != root->window() || (widget != root && !widget->isVisibleTo(root)))
            continue;
        if (widget->width() > 0 && widget->height() > 0)
            shown << widget;
    }
    return shown;
}
