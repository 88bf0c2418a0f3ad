/*
 * Decides whether the focused element takes text. current() chains the access check and a focus
 * reading into classify(), where the first matching rule wins, so their order matters. own() asks
 * this application's focus object instead of the bus. An unknown result differs from notEditable
 * in effect: InsertPlan still pastes for unknown.
 */
#include "FocusedTextTarget.h"

#include "AccessibilityAccess.h"
#include "FocusTracker.h"
#include "Workspace.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QStringList>

namespace {

bool isTextRole(FocusedElement::Role role)
{
    using Role = FocusedElement::Role;
    return role == Role::text || role == Role::comboBox || role == Role::spinButton
           || role == Role::document;
}

bool isNonTextRole(FocusedElement::Role role)
{
    using Role = FocusedElement::Role;
    return role == Role::button || role == Role::list || role == Role::table || role == Role::tree
           || role == Role::image;
}

} // namespace

bool FocusedTextTarget::isFileManager(const QString &windowClass)
{
    static const QStringList fileManagers = {
        QStringLiteral("nautilus"), QStringLiteral("org.gnome.nautilus"), QStringLiteral("thunar"),
        QStringLiteral("pcmanfm"),  QStringLiteral("pcmanfm-qt"),         QStringLiteral("dolphin"),
        QStringLiteral("nemo"),     QStringLiteral("caja"),               QStringLiteral("spacefm"),
    };
    // The whole class must match, ignoring case: "Org.gnome.Nautilus" is found, "nautilus-desktop"
    // is not.
    return fileManagers.contains(windowClass.toLower());
}

FocusedTextTarget FocusedTextTarget::classify(bool accessibility, const FocusedElement &element,
                                              const std::optional<RunningApplication> &frontmost)
{
    if (!accessibility)
        return unknown;
    // With no element, only the window class can rule text out; an empty or unlisted class stays
    // unknown.
    if (!element.present) {
        if (!frontmost)
            return notEditable;
        if (frontmost->windowClass.isEmpty())
            return unknown;
        return isFileManager(frontmost->windowClass) ? notEditable : unknown;
    }
    // Text goes in only where the element says it is editable; a terminal takes a paste.
    if (element.isEditable() || element.role == FocusedElement::Role::terminal)
        return editable;
    // Tested after the editable rule, so an editable field inside a file manager still takes text.
    if (frontmost && isFileManager(frontmost->windowClass))
        return notEditable;
    if (element.role == FocusedElement::Role::none)
        return unknown;
    // A read-only page or label would swallow the paste: it is not a text field.
    if (isTextRole(element.role) || element.hasTextInterface)
        return notEditable;
    if (isNonTextRole(element.role))
        return notEditable;
    // Only Role::other without a text interface gets this far.
    return unknown;
}

FocusedTextTarget FocusedTextTarget::own()
{
    QObject *focus = QGuiApplication::focusWindow() ? QGuiApplication::focusObject() : nullptr;
    if (!focus)
        return notEditable;
    // An object that leaves ImEnabled unanswered gives an invalid value, which reads as false and
    // so as notEditable; an unanswered ImReadOnly does not block an enabled field.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImReadOnly);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool() && !query.value(Qt::ImReadOnly).toBool() ? editable : notEditable;
}

QFuture<FocusedTextTarget> FocusedTextTarget::current()
{
    // The continuation returns a future on both paths, so unwrap() is needed to flatten the nested
    // result.
    return AccessibilityAccess::trusted()
        .then(&FocusTracker::shared(),
              [](bool trusted) {
                  if (!trusted)
                      return QtFuture::makeReadyFuture(FocusedTextTarget(unknown));
                  return FocusTracker::shared().focusedElement().then(
                      &FocusTracker::shared(), [](const FocusedElement &element) {
                          return classify(true, element, Workspace::shared().frontmost());
                      });
              })
        .unwrap();
}
