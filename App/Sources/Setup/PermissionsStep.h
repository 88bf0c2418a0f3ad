#pragma once

#include "Services/Permissions.h"
#include "Setup/PermissionRow.h"

#include <QWidget>

class QLabel;

// The first setup step, and the only one of a visit after a permission went missing: the
// microphone (the sound server answers) and accessibility (X11 input and the accessibility
// bus). The rows follow Permissions as it is refreshed, so a permission granted elsewhere turns
// its row into "Granted" without a click here.
class PermissionsStep : public QWidget
{
    Q_OBJECT

public:
    explicit PermissionsStep(Permissions &permissions, QWidget *parent = nullptr);

    PermissionRow *microphoneRow() const { return m_microphone; }
    PermissionRow *accessibilityRow() const { return m_accessibility; }
    // Under the rows in a Wayland session only: the hotkey and typing reach X11 programs only.
    QLabel *sessionNote() const { return m_sessionNote; }

    // What the rows show. settingsKnown: the desktop has a settings program we can open.
    static PermissionRow::Content microphone(Permissions::Microphone state, bool settingsKnown);
    static PermissionRow::Content accessibility(bool hasReading, bool granted, bool x11Input, bool promptShown,
                                                bool settingsKnown);

    static QString title();
    static QString subtitle();
    static QString microphoneText();
    static QString soundServerOffText();
    static QString accessibilityText();
    static QString accessibilityOffText();
    // Switched off again on a desktop without a settings program, where Allow turns it on.
    static QString accessibilityOffAgainText();
    static QString needsX11Text();
    static QString allowText();
    static QString openSettingsText();

private:
    void refresh();

    Permissions &m_permissions;
    PermissionRow *m_microphone;
    PermissionRow *m_accessibility;
    QLabel *m_sessionNote;
};
