#pragma once

#include "Setup/SetupRow.h"

#include <optional>

class QLabel;
class QPushButton;
class RowIcon;

// One permission of the permissions step: its symbol (a checkmark once granted), its name and
// explanation, and either "Granted" or the button that asks for it. A permission that nothing
// here can grant has no button; its explanation says what to do instead.
class PermissionRow : public SetupRow
{
    Q_OBJECT

public:
    struct Content
    {
        QString symbol;
        QString title;
        QString detail;
        bool granted = false;
        // The title of the request button; none for no button.
        std::optional<QString> allowLabel;
        // A drawn picture of the switch to turn on in a settings list. This desktop has no
        // per-application accessibility list to picture (Wendlow turns the one switch on
        // itself), so no row shows one.
        bool showsSwitchPicture = false;

        friend bool operator==(const Content &, const Content &) = default;
    };

    explicit PermissionRow(QWidget *parent = nullptr);

    const Content &shown() const { return m_shown; }
    void display(const Content &content);

    RowIcon *icon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *grantedLabel() const { return m_granted; }
    QPushButton *allowButton() const { return m_allow; }

    static QString grantedText();

Q_SIGNALS:
    void allow();

private:
    Content m_shown;
    RowIcon *m_icon;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_granted;
    QPushButton *m_allow;
};
