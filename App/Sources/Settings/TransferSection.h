#pragma once

#include "Settings/SettingsSection.h"
#include "Settings/SettingsTransfer.h"

class QLabel;
class QPushButton;

// The "Move to another computer" section: Export… and Import… of the settings file, and the
// result of the last one in words under them. A cancelled panel keeps the words shown before.
class TransferSection : public SettingsSection
{
    Q_OBJECT

public:
    TransferSection(SettingsTransfer::Parts parts, QWidget *parent = nullptr);

    QPushButton *exportButton() const { return m_export; }
    QPushButton *importButton() const { return m_import; }
    QLabel *messageLabel() const { return m_message; }

    static QString explanation();

Q_SIGNALS:
    // An import read a file; the page reloads what it shows and asks about a waiting lifetime.
    void imported(const SettingsTransfer::Outcome &outcome);

private:
    void showMessage(const QString &message);

    SettingsTransfer::Parts m_parts;
    QPushButton *m_export = nullptr;
    QPushButton *m_import = nullptr;
    QLabel *m_message = nullptr;
};
