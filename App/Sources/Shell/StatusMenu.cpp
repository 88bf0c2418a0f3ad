/*
 * Shows the session in the tray icon and offers the application's commands in its menu. When a
 * menu is about to open, rebuild() takes a snapshot with currentState(), entries() turns it into a
 * plain list of Entry values, and fill() makes Qt actions of them. A chosen action comes back
 * through perform(), which looks at the live state where it matters, since the snapshot may be
 * stale by then. A menu exported to the desktop is also rebuilt when the microphones change, and
 * its texts are escaped in another way. The icon and tooltip are separate: refresh() redraws them
 * by phase.
 */
#include "Shell/StatusMenu.h"

#include "CaptureKit/MicrophoneList.h"
#include "CaptureKit/Microphones.h"
#include "HotkeyKit/HotkeyController.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Session/DictationSession.h"
#include "Session/RecordRetry.h"
#include "Session/LastDictation.h"
#include "Shell/FloatingButton.h"
#include "Shell/MainWindow.h"
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ButtonText.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/PlainClipboard.h"
#include "Surfaces/ShortTime.h"
#include "Surfaces/WendlowMark.h"
#include "TextKit/Graphemes.h"
#include "Utils/Log.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

using Entry = StatusMenu::Entry;
using Command = StatusMenu::Command;
using Phase = DictationSessionControl::Phase;

Entry action(const QString &title, Command command, bool enabled = true)
{
    Entry entry;
    entry.title = title;
    entry.command = command;
    entry.enabled = enabled;
    return entry;
}

Entry separator()
{
    Entry entry;
    entry.kind = Entry::Kind::separator;
    return entry;
}

// Disabled, so that a section title cannot be picked; fill() connects nothing to it either.
Entry header(const QString &title)
{
    Entry entry;
    entry.kind = Entry::Kind::header;
    entry.title = title;
    entry.enabled = false;
    return entry;
}

Entry submenu(const QString &title, QList<Entry> children)
{
    Entry entry;
    entry.kind = Entry::Kind::submenu;
    entry.title = title;
    entry.children = std::move(children);
    return entry;
}

// `fromData` marks a title that comes from the user's data, such as a device name or a dictated
// text. fill() escapes those titles and passes the fixed ones on as they are.
Entry checkItem(const QString &title, Command command, bool checked, const QVariant &data = {}, bool fromData = false)
{
    Entry entry = action(title, command);
    entry.checkable = true;
    entry.checked = checked;
    entry.data = data;
    entry.fromData = fromData;
    return entry;
}

// One of a set: fill() puts the exclusive entries of a menu into one action group, so that
// checking one unchecks the others.
Entry choiceItem(const QString &title, Command command, bool checked, const QVariant &data = {}, bool fromData = false)
{
    Entry entry = checkItem(title, command, checked, data, fromData);
    entry.exclusive = true;
    return entry;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The default entry carries no data, which perform() reads as "no microphone chosen"; the others
// carry their id. A chosen microphone that is not in the list leaves every entry unchecked.
Entry microphoneMenu(const StatusMenu::State &state)
{
    QList<Entry> children{choiceItem(QStringLiteral("System default (follows your computer)"), Command::chooseMicrophone,
                                     !state.chosenMicrophone),
                          separator()};
    for (const Microphone &microphone : state.microphones)
        children << choiceItem(microphone.name, Command::chooseMicrophone, state.chosenMicrophone == microphone.id,
                               microphone.id, true);
    return submenu(QStringLiteral("Microphone"), children);
}

Entry recentMenu(const StatusMenu::State &state)
{
    QList<Entry> children;
    if (state.historyOff) {
        children << action(QStringLiteral("History is off"), Command::none, false);
    } else if (state.recent.isEmpty()) {
        children << action(QStringLiteral("No dictations yet"), Command::none, false);
    } else {
        for (const StatusMenu::Recent &recent : state.recent) {
            // The title is shortened, but the data holds the whole text, and that is what gets
            // copied.
            Entry entry = action(StatusMenu::recentTitle(recent), Command::copyRecent);
            entry.data = recent.text;
            entry.fromData = true;
            children << entry;
        }
    }
    children << separator() << action(QStringLiteral("Show All History"), Command::openHistory);
    return submenu(QStringLiteral("Recent Dictations"), children);
}

} // namespace

StatusMenu::StatusMenu(QSystemTrayIcon *item, QMenu *menu, HotkeyController &hotkeys, DictationSession &session,
                       RecordRetry &retries, ModelContext &context, Permissions &permissions, FloatingButton &floatingButton,
                       MainWindow &mainWindow, std::function<void()> showSetup, QObject *parent)
    : QObject(parent), m_item(item), m_menu(menu), m_hotkeys(hotkeys), m_session(session), m_retries(retries), m_context(context),
      m_permissions(permissions), m_floatingButton(floatingButton), m_mainWindow(mainWindow),
      m_showSetup(std::move(showSetup)), m_microphones(new MicrophoneList(this))
{
    m_item->setContextMenu(m_menu);
    // A menu that Qt shows itself needs no rebuild here, as aboutToShow brings it up to date. An
    // exported one may be read by the desktop at other times.
    connect(m_microphones, &MicrophoneList::changed, this, [this] {
        if (isExported())
            rebuild(m_menu, true);
    });
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuild(m_menu, isExported()); });
    connect(m_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            openFromClick();
    });
    // An exported menu is asked for its items before it is shown: it must never be empty.
    rebuild(m_menu, isExported());
    refresh();
}

// The popup was made without a parent, so it is deleted here. It is null if no click ever needed
// it.
StatusMenu::~StatusMenu()
{
    delete m_popup;
}

// A platform menu exists when the desktop draws the menu instead of Qt. It is asked anew each
// time, not stored, as the answer can change after construction.
bool StatusMenu::isExported() const
{
    return m_menu->platformMenu() != nullptr;
}

void StatusMenu::openFromClick()
{
    if (!isExported()) {
        m_menu->popup(QCursor::pos());
        return;
    }
    // The exported menu's texts are escaped for the desktop; our own popup gets Qt's.
    if (!m_popup) {
        // Made on the first click and kept. Its items come from aboutToShow, so each popup() shows
        // the current state.
        m_popup = new QMenu;
        connect(m_popup, &QMenu::aboutToShow, this, [this] { rebuild(m_popup, false); });
    }
    m_popup->popup(QCursor::pos());
}

// Must be called after the session's phase may have changed; the constructor makes the first call.
// The early return spares drawing the whole icon set again for the same phase, and m_drawn lets
// the first call through whatever m_shownPhase starts as.
void StatusMenu::refresh()
{
    const SessionPhase phase = HotkeyController::sessionPhase(m_session.phase());
    if (m_drawn && phase == m_shownPhase)
        return;
    m_drawn = true;
    m_shownPhase = phase;
    m_item->setIcon(iconSet(phase));
    m_item->setToolTip(accessibilityLabel(phase));
}

QString StatusMenu::accessibilityLabel(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::idle:
        return QStringLiteral("Wendlow");
    case SessionPhase::listening:
        return QStringLiteral("Wendlow, listening");
    case SessionPhase::processing:
        return QStringLiteral("Wendlow, writing it down");
    }
    return {};
}

QColor StatusMenu::iconColor(SessionPhase phase)
{
    // Deeper shades of the brand orange and of the listening red: each reads at 3:1 or more on a
    // light and on a dark panel.
    switch (phase) {
    case SessionPhase::idle:
    case SessionPhase::processing:
        return Brand::hex(0xD9560B);
    case SessionPhase::listening:
        return Brand::hex(0xE5352B);
    }
    return {};
}

// `side` is in logical points. The image has side × devicePixelRatio pixels each way, so 22 at a
// ratio of 2 gives 44, while the drawing below stays in points.
QImage StatusMenu::icon(SessionPhase phase, int side, qreal devicePixelRatio)
{
    QImage image(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The mark's square is 1.45 times the icon, centred and one point up, so its ring nearly
    // fills the icon while the ears reach past its edges.
    const double size = side * 1.45;
    // Moves the origin to the bottom-left corner and turns the y axis upwards, so the + 1 below
    // lifts the mark. For a side of 22 the mark's square is 31.9 wide and starts at -4.95 across
    // and -3.95 up.
    painter.translate(0, side);
    painter.scale(1, -1);
    painter.translate(side / 2.0 - size / 2, side / 2.0 - size / 2 + 1);
    const QColor colour = iconColor(phase);
    // Each phase has a shape of its own, so that the icon tells them apart without its colour.
    switch (phase) {
    case SessionPhase::idle:
        // The mark: ring, ears, baseline and sound bars.
        painter.fillPath(WendlowMark::silhouette(size, true), colour);
        break;
    case SessionPhase::listening: {
        // A solid head with the sound bars cut out of it.
        painter.fillPath(WendlowMark::headShape(size), colour);
        painter.fillPath(WendlowMark::ringPath(size), colour);
        // Clear mode wipes what was drawn, so the panel shows through the bars. In the normal mode
        // a transparent fill would change nothing.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillPath(WendlowMark::barsShape(size, false), Qt::transparent);
        break;
    }
    case SessionPhase::processing: {
        // The empty head with three dots in it: the text is being written.
        QPainterPath shape = WendlowMark::headShape(size);
        // For a side of 22 the radius is about 1.08 and the centres lie 3.19 apart, which leaves a
        // gap of about one point between the dots.
        const double radius = 0.034 * size;
        for (const double x : {-0.1, 0.0, 0.1})
            shape.addEllipse(QPointF((0.5 + x) * size, 0.5 * size), radius, radius);
        painter.fillPath(shape, colour);
        break;
    }
    }
    return image;
}

// Draws each size from the paths instead of scaling one picture, so small panels get smooth edges
// too.
QIcon StatusMenu::iconSet(SessionPhase phase)
{
    QIcon set;
    for (const int side : {16, 18, 22, 24, 32, 36, 48, 64})
        set.addPixmap(QPixmap::fromImage(icon(phase, side)));
    return set;
}

QString StatusMenu::headerTitle(bool recording, const Hotkey &hotkey, HotkeyMode mode)
{
    if (recording)
        return QStringLiteral("Press a new hotkey (Esc to cancel)");
    return QStringLiteral("Dictation · ") + mode.displayName() + QStringLiteral(": ") + hotkey.displayName();
}

QString StatusMenu::shortened(const QString &text)
{
    QString line = text.trimmed();
    // The pair must go before the single characters, or "a\r\nb" would end up with two spaces
    // instead of one.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    line.replace(QChar(QChar::ParagraphSeparator), QLatin1Char(' '));
    // Counted as the user sees characters: an emoji or an accented letter is never split.
    const QStringList clusters = Graphemes::split(line);
    if (clusters.size() <= recentLength)
        return line;
    // The ellipsis comes on top of the limit: a cut title has recentLength characters and one
    // more.
    return clusters.mid(0, recentLength).join(QString()) + QStringLiteral("…");
}

QString StatusMenu::recentTitle(const Recent &recent)
{
    return ShortTime::text(recent.date.toLocalTime().time()) + QStringLiteral("  ") + shortened(recent.text);
}

// Makes a title show its "&" and "_" literally, which takes different escapes in Qt's menu and in
// the desktop's. For the desktop, "A_B & C & D" becomes "A__B && C & D".
QString StatusMenu::itemText(const QString &title, bool exported)
{
    if (!exported)
        return ButtonText::fromData(title);
    QString text = title;
    // Qt turns the first "&" into the desktop menu's mnemonic mark "_", which then shows the
    // "&" itself; the desktop shows every other "&" as it is and needs "__" for an underscore.
    text.replace(QLatin1Char('_'), QLatin1String("__"));
    const qsizetype first = text.indexOf(QLatin1Char('&'));
    if (first >= 0)
        text.insert(first, QLatin1Char('&'));
    return text;
}

// Decides the items and their order from the State alone, without asking the session or the
// settings. A new condition therefore needs a field in State that currentState() fills in.
QList<StatusMenu::Entry> StatusMenu::entries(const State &state)
{
    if (!state.setupComplete)
        return {action(QStringLiteral("Finish Setting Up Wendlow…"), Command::finishSetup), separator(),
                action(QStringLiteral("Quit Wendlow"), Command::quit)};

    QList<Entry> list;
    // A lost permission adds a way to repair it at the top; the rest of the menu stays.
    if (!state.microphoneGranted || !state.accessibilityGranted)
        list << action(QStringLiteral("Allow Permissions Again…"), Command::finishSetup) << separator();
    list << header(headerTitle(state.recordingHotkey, state.hotkey, state.mode));
    const bool idle = state.phase == Phase::idle;
    // One item serves both directions. In the phases that are neither idle nor listening it stays
    // visible as "Stop and Type" but disabled, in line with perform(), which does nothing then.
    list << action(idle ? QStringLiteral("Dictate") : QStringLiteral("Stop and Type"), Command::toggle,
                 idle || state.phase == Phase::listening);
    if (state.phase == Phase::listening || state.phase == Phase::transcribing || state.phase == Phase::cleaning)
        list << action(QStringLiteral("Cancel Dictation"), Command::cancel);
    list << microphoneMenu(state) << separator();

    list << header(QStringLiteral("Your text"));
    // Covers the same three sources that copyLast() tries, so the item is enabled when there is
    // something to copy.
    const bool hasLast = hasText(state.lastCleaned) || hasText(state.lastOriginal) || !state.recent.isEmpty();
    list << action(QStringLiteral("Copy Last Text"), Command::copyLast, hasLast);
    // Without a cleaned text, "Copy Last Text" already copies the original, so a second item would
    // do the same.
    if (hasText(state.lastCleaned))
        list << action(QStringLiteral("Copy Original (Before Cleanup)"), Command::copyOriginal);
    list << recentMenu(state);
    if (state.newestFailed) {
        Entry retry = action(QStringLiteral("Type Last Failed Dictation"), Command::retryFailed);
        // The id travels with the item, so that perform() can tell whether it is still the same
        // dictation when it is clicked.
        retry.data = *state.newestFailed;
        list << retry;
    }
    list << separator();

    list << header(QStringLiteral("Wendlow"))
         << checkItem(QStringLiteral("Show Floating Dictate Button"), Command::toggleFloatingButton, state.floatingButtonOn)
         << action(QStringLiteral("Open Wendlow"), Command::openMain) << action(QStringLiteral("Settings…"), Command::openSettings)
         << action(QStringLiteral("Wendlow Help"), Command::openHelp) << separator()
         << action(QStringLiteral("Quit Wendlow"), Command::quit);
    return list;
}

// Appends to the menu without clearing it; rebuild() does that first. It calls itself for
// submenus, so each level gets its own action group. `chosen` is copied into each connection and
// may outlive this call.
void StatusMenu::fill(QMenu *menu, const QList<Entry> &entries, bool exported,
                      const std::function<void(Command, const QVariant &)> &chosen)
{
    QActionGroup *choices = nullptr;
    for (const Entry &entry : entries) {
        const QString text = entry.fromData ? itemText(entry.title, exported) : entry.title;
        switch (entry.kind) {
        case Entry::Kind::separator:
            menu->addSeparator();
            break;
        case Entry::Kind::submenu: {
            QMenu *sub = menu->addMenu(text);
            fill(sub, entry.children, exported, chosen);
            break;
        }
        case Entry::Kind::header:
        case Entry::Kind::item: {
            QAction *action = menu->addAction(text);
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            action->setData(entry.data);
            if (entry.exclusive) {
                // Made at the first exclusive entry. Being a child of the menu, it is found and
                // deleted by the next rebuild().
                if (!choices)
                    choices = new QActionGroup(menu);
                choices->addAction(action);
            }
            // Headers and placeholders such as "No dictations yet" get no connection, so perform()
            // never hears of them.
            if (entry.kind == Entry::Kind::item && entry.command != Command::none) {
                const Command command = entry.command;
                const QVariant data = entry.data;
                QObject::connect(action, &QAction::triggered, menu, [chosen, command, data] { chosen(command, data); });
            }
            break;
        }
        }
    }
}

void StatusMenu::rebuild(QMenu *menu, bool exported)
{
    // Submenus are children of their menu and outlive clear(): drop them with the old items.
    const auto submenus = menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(menu->findChildren<QActionGroup *>(QString(), Qt::FindDirectChildrenOnly));
    menu->clear();
    // Deleted later, from the event loop, as a submenu may still be handling an event while its
    // parent is rebuilt.
    for (QMenu *sub : submenus)
        sub->deleteLater();
    fill(menu, entries(currentState()), exported, [this](Command command, const QVariant &data) { perform(command, data); });
}

// Sorts by date itself and so does not depend on the order of the fetch; records with equal dates
// keep that order. The limit is applied after the filter, so failed dictations do not use up
// places. A failed fetch gives an empty list.
QList<StatusMenu::Recent> StatusMenu::recent(int limit) const
{
    QList<Dictation *> typed;
    for (Dictation *record : m_context.fetch<Dictation>().value_or(QList<Dictation *>{}))
        if (record->statusRaw() == QLatin1String("typed"))
            typed << record;
    std::stable_sort(typed.begin(), typed.end(), [](Dictation *a, Dictation *b) { return a->date() > b->date(); });
    QList<Recent> list;
    for (Dictation *record : typed.mid(0, limit))
        list << Recent{record->date(), record->text()};
    return list;
}

// Looks at the newest dictation of any status and returns it only if that one awaits a retry and
// its audio is still there. A failure at 10:00 followed by a typed dictation at 10:05 gives null:
// older failures are not searched for.
Dictation *StatusMenu::newestFailed() const
{
    const auto records = m_context.fetch<Dictation>();
    if (!records || records->isEmpty())
        return nullptr;
    Dictation *newest = *std::max_element(records->begin(), records->end(),
                                          [](Dictation *a, Dictation *b) { return a->date() < b->date(); });
    if (!newest->status().awaitsRetry() || !AudioFiles::exists(newest->audioFileName()))
        return nullptr;
    return newest;
}

StatusMenu::State StatusMenu::currentState() const
{
    const Defaults &defaults = Defaults::shared();
    State state;
    state.setupComplete = defaults.boolValue(SharedSettings::setupCompleteKey).value_or(false);
    // entries() reads nothing else before setup is complete, so the permissions, history and
    // microphones are not asked for yet.
    if (!state.setupComplete)
        return state;
    state.microphoneGranted = m_permissions.microphone() == Permissions::Microphone::granted;
    state.accessibilityGranted = m_permissions.accessibility();
    state.phase = m_session.phase();
    state.recordingHotkey = m_hotkeys.isRecording();
    const auto [hotkey, mode] = HotkeyController::savedHotkey();
    state.hotkey = hotkey;
    state.mode = mode;
    state.lastCleaned = LastDictation::shared().cleaned();
    state.lastOriginal = LastDictation::shared().original();
    state.historyOff = KeepHistory::current() == KeepHistory::off;
    state.recent = recent(recentLimit);
    // Keeps the id instead of the pointer, as the record may be gone by the time the item is
    // clicked.
    if (Dictation *failed = newestFailed())
        state.newestFailed = failed->id();
    state.microphones = m_microphones->microphones();
    state.chosenMicrophone = Microphones::chosen();
    // The button counts as on until the user has set it. The toggle in perform() must assume the
    // same default, or the first click would not match the check mark.
    state.floatingButtonOn = defaults.boolValue(FloatingButton::enabledKey).value_or(true);
    return state;
}

// Reads the texts at the click, not from the snapshot, so a dictation that ended while the menu
// was open is the one copied. The cleaned text comes first, then the original, then the newest
// from the history.
void StatusMenu::copyLast()
{
    const LastDictation &last = LastDictation::shared();
    std::optional<QString> text;
    if (hasText(last.cleaned()))
        text = last.cleaned();
    else if (hasText(last.original()))
        text = last.original();
    else if (const QList<Recent> newest = recent(1); !newest.isEmpty())
        text = newest.first().text;
    if (text)
        PlainClipboard::put(*text);
}

// Runs at the click, perhaps long after the menu was built, so commands that depend on the session
// test its phase again.
void StatusMenu::perform(Command command, const QVariant &data)
{
    switch (command) {
    case Command::none:
        break;
    case Command::finishSetup:
        if (m_showSetup)
            m_showSetup();
        break;
    case Command::toggle:
        // The phase at the click decides, not the title that was shown: if the session has left
        // listening meanwhile and is still transcribing, nothing happens.
        if (m_session.phase() == Phase::idle)
            m_hotkeys.perform(HotkeyAction::start, QStringLiteral("menu"));
        else if (m_session.phase() == Phase::listening)
            m_hotkeys.perform(HotkeyAction::stop, QStringLiteral("menu"));
        break;
    case Command::cancel:
        if (m_session.phase() != Phase::idle)
            m_hotkeys.perform(HotkeyAction::cancel, QStringLiteral("menu"));
        break;
    case Command::chooseMicrophone:
        // No string in the data means the default entry, which clears the choice.
        Microphones::setChosen(data.typeId() == QMetaType::QString ? std::optional<QString>(data.toString()) : std::nullopt);
        break;
    case Command::copyLast:
        copyLast();
        break;
    case Command::copyOriginal:
        LastDictation::shared().copyOriginal();
        break;
    case Command::copyRecent:
        if (data.typeId() == QMetaType::QString)
            PlainClipboard::put(data.toString());
        break;
    case Command::retryFailed:
        // The newest failed dictation may have changed since the menu opened.
        if (Dictation *failed = newestFailed(); failed && data.value<QUuid>() == failed->id())
            m_retries.retry(failed, true);
        break;
    case Command::toggleFloatingButton:
        Defaults::shared().setBool(FloatingButton::enabledKey,
                                   !Defaults::shared().boolValue(FloatingButton::enabledKey).value_or(true));
        // Comes after the setting is stored, so that the button is refreshed with the new value in
        // place.
        m_floatingButton.refresh();
        break;
    case Command::openMain:
        m_mainWindow.show(MainPages::Page::home);
        break;
    case Command::openSettings:
        m_mainWindow.show(MainPages::Page::settings);
        break;
    case Command::openHelp:
        Defaults::shared().setString(MainPages::helpAnchorKey, QString());
        m_mainWindow.show(MainPages::Page::help);
        break;
    case Command::openHistory:
        m_mainWindow.show(MainPages::Page::history);
        break;
    case Command::quit:
        QCoreApplication::quit();
        break;
    }
}
