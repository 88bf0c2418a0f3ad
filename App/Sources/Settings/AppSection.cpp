/*
 * Builds the section's three settings as rows and keeps each control in line with the state behind
 * it. The appearance goes through the stored defaults: a choice writes them, and their change
 * signal moves the picker. The login and taskbar switches call their services directly, and the
 * login switch then shows what the service reports, not what was clicked.
 */
#include "Settings/AppSection.h"

#include "Services/AppAppearance.h"
#include "Services/DockIcon.h"
#include "Services/OpenAtLogin.h"
#include "Settings/SymbolLabel.h"
#include "Store/Defaults.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/SegmentedControl.h"
#include "Surfaces/Switch.h"

AppSection::AppSection(QWidget *parent)
    : SettingsSection({QStringLiteral("App")}, QString(), parent)
{
    QStringList labels;
    // The labels follow the order of allCases(), so the index of a chosen segment is also the
    // index of its appearance.
    for (const AppAppearance appearance : AppAppearance::allCases())
        labels << appearance.label();
    m_appearance = new SegmentedControl(labels, QStringLiteral("Appearance"), this);
    m_appearance->setMaximumWidth(220);
    // The theme follows the stored appearance, so storing it is all a choice does.
    connect(m_appearance, &SegmentedControl::chosen, this,
            [](int index) { AppAppearance::setCurrent(AppAppearance::allCases().value(index)); });
    addRow(new ExplainedRow(QStringLiteral("Appearance"),
                            QStringLiteral("System follows your computer’s setting. Light or Dark keeps Wendlow that way."),
                            QStringLiteral("appearance"), m_appearance));
    showAppearance();
    // Also catches a change made outside this picker, so the selected segment matches the stored
    // value.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == AppAppearance::defaultsKey)
            showAppearance();
    });

    m_openAtLogin = new Switch(QStringLiteral("Open at login"), this);
    // Set before the signal is connected, so showing the present state does not run the handler
    // and write the entry.
    m_openAtLogin->setChecked(OpenAtLogin::isEnabled());
    connect(m_openAtLogin, &Switch::toggled, this, &AppSection::openAtLoginSwitched);
    addRow(new ExplainedRow(QStringLiteral("Open at login"),
                            QStringLiteral("Start Wendlow automatically when you log in, so dictation is always ready."),
                            QStringLiteral("open-at-login"), m_openAtLogin));
    m_loginRefused = new SymbolLabel(QStringLiteral("exclamationmark.triangle"), SymbolLabel::Tone::warning, loginRefusedText(), this);
    m_loginRefused->hide();
    addRow(m_loginRefused);

    m_taskbar = new Switch(QStringLiteral("Show in taskbar"), this);
    m_taskbar->setChecked(DockIcon::isShown());
    // Where the taskbar entry cannot be hidden, the switch is disabled and the note under its row
    // says why. Both are decided once, when the section is built.
    m_taskbar->setEnabled(DockIcon::canHide());
    connect(m_taskbar, &Switch::toggled, this, &AppSection::taskbarSwitched);
    addRow(new ExplainedRow(QStringLiteral("Show in taskbar"),
                            QStringLiteral("Off keeps Wendlow in the panel only. Open this window again from the panel icon."),
                            QStringLiteral("show-in-dock"), m_taskbar));
    m_noTray = new SymbolLabel(QStringLiteral("info.circle"), SymbolLabel::Tone::secondary, noTrayText(), this);
    addRow(m_noTray);
    m_noTray->setVisible(!DockIcon::canHide());
}

QString AppSection::loginRefusedText()
{
    return QStringLiteral("Wendlow couldn’t add itself to the programs your desktop starts at login. Try again, or add it in "
                          "your desktop’s Settings.");
}

QString AppSection::noTrayText()
{
    return QStringLiteral("Your desktop has no panel icons, so the taskbar is the way back to this window.");
}

void AppSection::showAppearance()
{
    m_appearance->setCurrent(AppAppearance::allCases().indexOf(AppAppearance::current()));
}

void AppSection::openAtLoginSwitched(bool on)
{
    // The order matters: set() runs only when the state has to change, and for both directions, as
    // `on` is tested last. Turning on with set() failing gives true and shows the warning; a
    // failed turning off gives false and only moves the switch back.
    const bool refused = on != OpenAtLogin::isEnabled() && !OpenAtLogin::set(on) && on;
    m_loginRefused->setVisible(refused);
    const bool enabled = OpenAtLogin::isEnabled();
    if (m_openAtLogin->isChecked() != enabled) {
        // Without the blocker, a toggled signal from setChecked(false) would enter this method
        // again with `on` false and hide the warning just shown.
        const QSignalBlocker quiet(m_openAtLogin);
        m_openAtLogin->setChecked(enabled);
    }
}

void AppSection::taskbarSwitched(bool on)
{
    // Stored first, because apply() is given only the window and not the new value.
    DockIcon::setShown(on);
    DockIcon::apply(window());
}
