#pragma once

#include "Help/LicensesSheet.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class CopySupportInfoButton;
class QBoxLayout;
class ExplainedRow;
class Permissions;
class QLabel;
class QPushButton;
class QScrollArea;
class Switch;
struct AppVersion;

// The About page: what Wendlow is and which build runs, the update switch and "Check for
// Updates…", who made it, the credits of the models and parts it is built on, the licences
// sheet and the support information. Built afresh on every visit: the switch reads the
// updater's automatic-checks flag each time and writes it only when the user changes it.
// Without an update address the update controls are disabled, the switch keeps showing the
// stored choice, and a note under it says why. A section id left
// under "WendlowAboutAnchor" ("updates", "made-by") is scrolled to shortly after the page
// appears, and the key is cleared.
class WendlowAboutView : public QWidget
{
    Q_OBJECT

public:
    static inline const QString anchorKey = QStringLiteral("WendlowAboutAnchor");

    explicit WendlowAboutView(const Permissions &permissions, QWidget *parent = nullptr);

    QPushButton *checkButton() const { return m_check; }
    Switch *automaticSwitch() const { return m_automatic; }
    ExplainedRow *updateRow() const { return m_updateRow; }
    // Under the update row when there is no update address; null otherwise.
    QLabel *noAddressNote() const { return m_noAddressNote; }
    QLabel *versionLabel() const { return m_version; }
    QLabel *creditsLabel() const { return m_credits; }
    QLabel *makerLink() const { return m_makerLink; }
    QLabel *supportLink() const { return m_supportLink; }
    QPushButton *licensesButton() const { return m_licenses; }
    CopySupportInfoButton *supportButton() const { return m_support; }
    LicensesSheet *licensesSheet() const { return m_sheet; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The page's sections by id.
    QWidget *section(const QString &id) const { return m_sections.value(id); }

    static QString makerName();
    static QString makerAddress();
    static QString tagline();
    static QString versionLine(const AppVersion &version);
    // The update server's host name; "its update server" when the address names none.
    static QString hostOf(const QString &feedAddress);
    static QString checkToolTip(const QString &host);
    static QString updateTitle();
    static QString updateExplanation(const QString &host);
    // Why the switch, disabled, keeps its stored choice.
    static QString noAddressNoteText();
    static QString makerLine();
    static QString makerToolTip();
    static QString credits();
    static QString licensesToolTip();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeUpdatesSection();
    QWidget *makeMadeBySection();
    void followAnchor();
    void fitSupportRow();
    void openLicenses();

    const Permissions &m_permissions;
    QScrollArea *m_scroll = nullptr;
    QMap<QString, QWidget *> m_sections;
    QLabel *m_version = nullptr;
    QPushButton *m_check = nullptr;
    Switch *m_automatic = nullptr;
    ExplainedRow *m_updateRow = nullptr;
    QLabel *m_noAddressNote = nullptr;
    QLabel *m_makerLink = nullptr;
    QLabel *m_supportLink = nullptr;
    QLabel *m_credits = nullptr;
    QPushButton *m_licenses = nullptr;
    CopySupportInfoButton *m_support = nullptr;
    QBoxLayout *m_supportRow = nullptr;
    QPointer<LicensesSheet> m_sheet;
};
