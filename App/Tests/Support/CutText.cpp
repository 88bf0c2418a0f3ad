#include "CutText.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QWidget>

#include <optional>

namespace {

QString objectPath(const QWidget *widget, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
        if (w == root)
            break;
    }
    return parts.join(QLatin1Char('/'));
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

// The widget around the label that cuts part of it off, if any. A scroll area's viewport shows
// part of its content on purpose.
const QWidget *clippingAncestor(const QLabel *label, const QWidget *root)
{
    QRect rect(QPoint(), label->size());
    const QWidget *child = label;
    for (const QWidget *parent = label->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())
            && qobject_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent)
            return nullptr;
        rect.translate(child->pos());
        if (!QRect(QPoint(), parent->size()).contains(rect))
            return parent;
        if (parent == root || parent->isWindow())
            return nullptr;
        child = parent;
    }
    return nullptr;
}

std::optional<QString> problem(const QLabel *label, const QWidget *root)
{
    if (label->text().isEmpty())
        return std::nullopt;
    const QSize size = label->size();
    QString why;
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(size.width());
        if (size.height() < needed)
            why = QStringLiteral("wraps to %1 px high at %2 px wide").arg(needed).arg(size.width());
    } else {
        const QSize needed = label->minimumSizeHint();
        if (size.width() < needed.width() || size.height() < needed.height())
            why = QStringLiteral("needs %1 on one line").arg(sizeText(needed));
    }
    if (why.isEmpty()) {
        if (const QWidget *cutter = clippingAncestor(label, root))
            why = QStringLiteral("is cut off by %1 (%2)").arg(objectPath(cutter, root), sizeText(cutter->size()));
    }
    if (why.isEmpty())
        return std::nullopt;
    return QStringLiteral("%1 \"%2\" is %3 and %4")
        .arg(objectPath(label, root), label->text(), sizeText(size), why);
}

} // namespace

namespace CutText {

QStringList find(const QWidget *root)
{
    QStringList found;
    const auto labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->isVisibleTo(root) || (root->isVisible() && !label->isVisible()))
            continue;
        if (const auto text = problem(label, root))
            found.append(*text);
    }
    return found;
}

} // namespace CutText
