/*
 * Shoots the parts of the program that live outside its main window: the tray menu, the tray icons
 * and the floating button. The menu and the button are the program's own, taken from the delegate
 * and brought into the wanted state, while the icons are painted side by side into a picture of
 * their own. The tray comes first, then the button, which is switched on through its stored
 * setting and a refresh.
 */
#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

#include "Defaults.h"
#include "Session/LastDictation.h"
#include "Setup/SetupWindow.h"
#include "Shell/AppDelegate.h"
#include "Shell/ButtonPanel.h"
#include "Shell/FloatingBarView.h"
#include "Shell/FloatingButton.h"
#include "Shell/StatusMenu.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

void shootTray(Shooter &shooter, AppDelegate &delegate)
{
    StatusMenu *status = delegate.statusMenu();
    if (!status)
        return;
    // Recorded before the menu is opened, so that there is a last dictation when it is.
    LastDictation::shared().record(QStringLiteral("see you at the cafe at ten"),
                                   QStringLiteral("See you at the café at ten."));
    // The menu as a left click opens it (our own popup, on a desktop without a tray too).
    const auto open = [status] {
        // Either menu may still be open from an earlier call, so both are hidden first and each
        // call starts from a closed menu.
        if (QMenu *popup = status->popup())
            popup->hide();
        status->menu()->hide();
        status->openFromClick();
    };
    open();
    // Chosen after the first opening, as there may be no popup before it. The opening function
    // goes to the shooter too, so that it can open the menu again.
    QMenu *menu = status->isExported() ? status->popup() : status->menu();
    shooter.both(QStringLiteral("tray-menu"), menu, open);
    menu->hide();

    // The icon of each phase, at twice its size, on a light and on a dark panel.
    constexpr int side = 48;
    constexpr int gap = 16;
    // Three icons with four gaps make 3 * 48 + 4 * 16 = 208 across; two rows of 48 + 2 * 16 = 80
    // make 160 down.
    QPixmap strip(3 * side + 4 * gap, 2 * (side + 2 * gap));
    QPainter painter(&strip);
    const QColor panels[] = {QColor(0xEE, 0xEE, 0xF0), QColor(0x20, 0x20, 0x24)};
    for (int row = 0; row < 2; ++row) {
        const int top = row * (side + 2 * gap);
        // A new pixmap has undefined content; the two bands, from 0 and from 80, cover all of it.
        painter.fillRect(QRect(0, top, strip.width(), side + 2 * gap), panels[row]);
        int x = gap;
        for (const SessionPhase phase : {SessionPhase::idle, SessionPhase::listening, SessionPhase::processing}) {
            // Asks for 24 at a scale of 2 and draws it into a square of 48. The icons start at 16,
            // 80 and 144.
            painter.drawImage(QRect(x, top + gap, side, side), StatusMenu::icon(phase, side / 2, 2));
            x += side + gap;
        }
    }
    // Painting must be finished before the label takes the pixmap.
    painter.end();
    QLabel icons;
    icons.setPixmap(strip);
    icons.show();
    shooter.one(QStringLiteral("tray-icons"), &icons);
}

void shootFloatingButton(Shooter &shooter, AppDelegate &delegate)
{
    Defaults &defaults = Defaults::shared();
    // Read as text, so that the stored value can be put back as it was, or removed if there was
    // none.
    const std::optional<QString> before = defaults.string(FloatingButton::enabledKey);
    defaults.setBool(SetupWindow::setupCompleteKey, true);
    defaults.setBool(FloatingButton::enabledKey, true);
    FloatingButton &button = delegate.floatingButton();
    // The button is brought in line with the setting by this call, so the bar is asked for after
    // it.
    button.refresh();
    FloatingBarView *bar = button.bar();
    if (!bar)
        return;
    struct Phase
    {
        const char *name;
        FloatingBarView::Phase phase;
        bool holdToTalk;
    };
    const Phase phases[] = {
        {"idle", FloatingBarView::Phase::idle, false},
        {"listening", FloatingBarView::Phase::listening, false},
        {"listening-hold", FloatingBarView::Phase::listening, true},
        {"transcribing", FloatingBarView::Phase::transcribing, false},
        {"cleaning", FloatingBarView::Phase::cleaning, false},
        {"inserting", FloatingBarView::Phase::inserting, false},
    };
    for (const Phase &phase : phases) {
        // The state is set on the bar directly, so no dictation has to run.
        bar->setState(phase.phase, phase.holdToTalk);
        shooter.both(QStringLiteral("floating-button-") + QLatin1String(phase.name), button.panel());
    }
    bar->setState(FloatingBarView::Phase::idle, false);
    // Hidden again, the switch as it was.
    defaults.setBool(FloatingButton::enabledKey, false);
    // Refreshed while the setting is off, which hides the button; the earlier value is stored only
    // afterwards, without another refresh.
    button.refresh();
    if (before)
        defaults.setString(FloatingButton::enabledKey, *before);
    else
        defaults.remove(FloatingButton::enabledKey);
}

} // namespace

void shootShell(Shooter &shooter, AppDelegate &delegate)
{
    shootTray(shooter, delegate);
    shootFloatingButton(shooter, delegate);
}
