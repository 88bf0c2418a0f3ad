/*
 * Turns the state of Permissions into the contents of two rows. refresh() reads Permissions,
 * DesktopSettings and Defaults, passes the values to the static functions microphone() and
 * accessibility(), and hands the resulting Content to each row. It runs at the end of construction
 * and again when Permissions or the stored prompt flag changes. Clicks go the other way: a row's
 * allow() calls a request on Permissions, and the row itself changes only with the next refresh.
 */
#include "Setup/PermissionsStep.h"

#include "Services/DesktopSettings.h"
#include "Services/WaylandSession.h"
#include "Setup/SetupRow.h"
#include "Setup/StepTitle.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/TextTone.h"

#include <QLabel>
#include <QVBoxLayout>

// The step keeps a reference to permissions, which must outlive it.
PermissionsStep::PermissionsStep(Permissions &permissions, QWidget *parent)
    : QWidget(parent), m_permissions(permissions)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new StepTitle(title(), subtitle(), this));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(10);
    m_microphone = new PermissionRow(this);
    m_accessibility = new PermissionRow(this);
    rows->addWidget(m_microphone);
    rows->addWidget(m_accessibility);
    m_sessionNote = new QLabel(WaylandSession::explanation(), this);
    m_sessionNote->setTextFormat(Qt::PlainText);
    m_sessionNote->setFont(Brand::Font::setupText());
    m_sessionNote->setWordWrap(true);
    // Lines the note up with the cards, which are drawn inset by the shadow room.
    m_sessionNote->setContentsMargins(SetupRow::shadowRoom, 0, SetupRow::shadowRoom, 0);
    TextTone::apply(m_sessionNote, TextTone::Warning);
    // Decided once here; refresh() doesn't touch the note.
    m_sessionNote->setVisible(WaylandSession::detected());
    rows->addWidget(m_sessionNote);
    layout->addLayout(rows);

    connect(m_microphone, &PermissionRow::allow, this, [this] { m_permissions.requestMicrophone(); });
    connect(m_accessibility, &PermissionRow::allow, this, [this] { m_permissions.requestAccessibility(); });
    connect(&m_permissions, &Permissions::changed, this, &PermissionsStep::refresh);
    // hasReading() alone can change the accessibility row, for example from the Allow button to
    // the X11 text, so the first reading refreshes too.
    connect(&m_permissions, &Permissions::firstReading, this, &PermissionsStep::refresh);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        // Defaults reports changes by key, and this is the one key that refresh() reads from it.
        if (key == Permissions::promptShownKey)
            refresh();
    });
    refresh();
}

void PermissionsStep::refresh()
{
    m_microphone->display(microphone(m_permissions.microphone(),
                                  DesktopSettings::command(DesktopSettings::Page::sound).has_value()));
    // A prompt flag that was never stored counts as not shown.
    m_accessibility->display(accessibility(m_permissions.hasReading(), m_permissions.accessibility(),
                                        m_permissions.x11Input(),
                                        Defaults::shared().boolValue(Permissions::promptShownKey).value_or(false),
                                        DesktopSettings::command(DesktopSettings::Page::accessibility).has_value()));
}

// Starts from the Allow label and overrides it only for denied. Denied with settingsKnown false
// gives the sound server text and no button; any other state keeps the label, which the row hides
// once the permission is granted.
PermissionRow::Content PermissionsStep::microphone(Permissions::Microphone state, bool settingsKnown)
{
    PermissionRow::Content content{QStringLiteral("mic"), QStringLiteral("Microphone"), microphoneText(),
                                   state == Permissions::Microphone::granted, allowText()};
    if (state == Permissions::Microphone::denied) {
        content.detail = soundServerOffText();
        content.allowLabel = settingsKnown ? std::optional(openSettingsText()) : std::nullopt;
    }
    return content;
}

// The order of the checks matters: granted first, then a known lack of X11 input, then whether the
// prompt was shown before. For example, with a reading, X11 input, promptShown true and
// settingsKnown false, an ungranted permission reaches the last branch and keeps Allow, with the
// text about support being off.
PermissionRow::Content PermissionsStep::accessibility(bool hasReading, bool granted, bool x11Input, bool promptShown,
                                                      bool settingsKnown)
{
    PermissionRow::Content content{QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
                                   accessibilityText(), granted, allowText()};
    if (granted)
        return content;
    // Before the first reading a false x11Input isn't yet taken as a missing X11 session.
    if (hasReading && !x11Input) {
        // Nothing in this window can give an X11 session.
        content.detail = needsX11Text();
        content.allowLabel = std::nullopt;
    } else if (promptShown && settingsKnown) {
        content.detail = accessibilityOffText();
        content.allowLabel = openSettingsText();
    } else {
        // Allow turns the switch on itself, as on the first run; without a settings program it
        // is also the only way to turn it on again.
        content.detail = (promptShown ? accessibilityOffAgainText() : accessibilityText()) + QLatin1Char(' ')
            + Permissions::allowEffectText();
    }
    return content;
}

QString PermissionsStep::title()
{
    return QStringLiteral("Allow permissions");
}

QString PermissionsStep::subtitle()
{
    return QStringLiteral("Wendlow needs two permissions.");
}

QString PermissionsStep::microphoneText()
{
    return QStringLiteral("Wendlow can hear you while you dictate. It listens only between start and stop.");
}

QString PermissionsStep::soundServerOffText()
{
    return QStringLiteral("Wendlow can’t reach the sound server (PulseAudio or PipeWire), so it can’t hear a "
                          "microphone. Start the sound server, then come back.");
}

QString PermissionsStep::accessibilityText()
{
    return QStringLiteral("Wendlow can detect your hotkey in any app, and type your words into other apps by "
                          "pasting them for you.");
}

QString PermissionsStep::accessibilityOffText()
{
    return QStringLiteral("Turn on assistive technologies in your desktop’s Settings > Accessibility, then come "
                          "back.");
}

QString PermissionsStep::accessibilityOffAgainText()
{
    return QStringLiteral("Your desktop’s assistive-technology support is off, so Wendlow can’t type for you.");
}

QString PermissionsStep::needsX11Text()
{
    return QStringLiteral("Wendlow needs an X11 session to see your hotkey and type for you. Log in with an X11 "
                          "session, then open Wendlow again.");
}

QString PermissionsStep::allowText()
{
    return QStringLiteral("Allow");
}

QString PermissionsStep::openSettingsText()
{
    return QStringLiteral("Open your desktop’s Settings");
}
