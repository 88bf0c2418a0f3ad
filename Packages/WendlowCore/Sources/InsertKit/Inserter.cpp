#include "Inserter.h"

#include "AccessibilityAccess.h"
#include "ClipboardSettle.h"
#include "FocusedTextTarget.h"
#include "FocusTracker.h"
#include "PastedText.h"
#include "Spacing.h"
#include "Utils/Log.h"
#include "Workspace.h"
#include "XTestPasteKeys.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTimer>

Inserter &Inserter::shared()
{
    static Inserter *inserter = new Inserter;  // lives for the whole process
    return *inserter;
}

Inserter::Inserter()
    : m_keys(std::make_unique<XTestPasteKeys>())
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            [this](QClipboard::Mode mode) { ++m_changes[mode]; });
}

void Inserter::setAccessibilityCheck(std::function<bool()> check)
{
    m_accessibility = std::move(check);
}

void Inserter::setPasteKeys(std::unique_ptr<PasteKeys> keys)
{
    m_keys = keys ? std::move(keys) : std::make_unique<XTestPasteKeys>();
}

bool Inserter::isTerminal(const FocusedElement &element,
                          const std::optional<RunningApplication> &frontmost)
{
    if (element.present && element.role == FocusedElement::Role::terminal)
        return true;
    static const QStringList terminals = {
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),           QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),        QStringLiteral("xfce4-terminal"), QStringLiteral("terminator"),
        QStringLiteral("tilix"),          QStringLiteral("kitty"),          QStringLiteral("alacritty"),
        QStringLiteral("st"),             QStringLiteral("st-256color"),    QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),     QStringLiteral("qterminal"),      QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("terminology"), QStringLiteral("foot"),
        QStringLiteral("sakura"),         QStringLiteral("guake"),          QStringLiteral("tilda"),
        QStringLiteral("yakuake"),        QStringLiteral("cool-retro-term"), QStringLiteral("eterm"),
    };
    return frontmost && terminals.contains(frontmost->windowClass.toLower());
}

PasteKeys::Key Inserter::pasteKey(const FocusedElement &element,
                                  const std::optional<RunningApplication> &frontmost)
{
    // xterm has no key for the clipboard in its default settings; Shift+Insert pastes the
    // primary selection.
    if (frontmost) {
        const QString windowClass = frontmost->windowClass.toLower();
        if (windowClass == QLatin1String("xterm") || windowClass == QLatin1String("uxterm"))
            return PasteKeys::Key::shiftInsert;
    }
    return isTerminal(element, frontmost) ? PasteKeys::Key::controlShiftV : PasteKeys::Key::controlV;
}

QFuture<Inserter::Reading> Inserter::read()
{
    QFuture<bool> reading =
        m_accessibility ? QtFuture::makeReadyFuture(m_accessibility()) : AccessibilityAccess::trusted();
    return reading
        .then(this,
              [this](bool accessibility) {
                  if (!accessibility)
                      return QtFuture::makeReadyFuture(Reading{});
                  return FocusTracker::shared().focusedElement().then(
                      this, [](const FocusedElement &element) { return Reading{true, element}; });
              })
        .unwrap();
}

QFuture<InsertResult> Inserter::insert(const QString &text, std::optional<Reading> reading,
                                       std::function<void()> handedOver)
{
    // Behind another insertion the reading may be out of date once this one runs.
    if (m_busy)
        reading.reset();
    Job job{text, std::make_shared<QPromise<InsertResult>>(), std::move(reading), std::move(handedOver)};
    job.promise->start();
    QFuture<InsertResult> future = job.promise->future();
    m_queue.push_back(job);
    if (!m_busy)
        runNext();
    return future;
}

void Inserter::runNext()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    const Job job = m_queue.front();
    m_queue.pop_front();
    if (job.reading) {
        place(job, job.reading->accessibility, job.reading->element);
        return;
    }
    readAndPlace(job);
}

void Inserter::readAndPlace(const Job &job)
{
    read().then(this, [this, job](const Reading &reading) { place(job, reading.accessibility, reading.element); });
}

void Inserter::place(const Job &job, bool accessibility, const FocusedElement &element)
{
    const auto frontmost = accessibility ? Workspace::shared().frontmost() : std::nullopt;
    FocusedTextTarget target = FocusedTextTarget::classify(accessibility, element, frontmost);
    // A terminal takes typed text even when it tells the accessibility bus nothing (xterm).
    if (target == FocusedTextTarget::unknown && accessibility && isTerminal(element, frontmost))
        target = FocusedTextTarget::editable;
    // In front of our own windows the paste reaches a text field only where our focus is on
    // one; anywhere else it would go nowhere while being reported as typed.
    if (frontmost && Workspace::isOwn(*frontmost))
        target = FocusedTextTarget::own();
    const InsertPlan plan = InsertPlan::decide(accessibility, target);
    const PasteKeys::Key key = pasteKey(element, frontmost);

    QString toPlace = job.text;
    if (plan.paste)
        toPlace = Spacing::prefix(Spacing::characterBefore(element), job.text) + job.text;

    QList<QClipboard::Mode> modes{QClipboard::Clipboard};
    if (plan.paste && key == PasteKeys::Key::shiftInsert)
        modes.append(QClipboard::Selection);
    if (!plan.restoreClipboard) {
        paste(job, plan, key, toPlace, modes, {}, frontmost);
        return;
    }
    ClipboardSnapshot::take(QGuiApplication::clipboard(), modes)
        .then(this, [this, job, plan, key, toPlace, modes, frontmost](const QList<ClipboardSnapshot> &snapshots) {
            paste(job, plan, key, toPlace, modes, snapshots, frontmost);
        });
}

namespace {

bool sameFront(const std::optional<RunningApplication> &a, const std::optional<RunningApplication> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->sameApplication(*b) && a->window == b->window;
}

} // namespace

void Inserter::paste(const Job &job, const InsertPlan &plan, PasteKeys::Key key, const QString &text,
                     const QList<QClipboard::Mode> &modes, const QList<ClipboardSnapshot> &snapshots,
                     const std::optional<RunningApplication> &plannedFor)
{
    // Another window came to the front since the field was read (Wendlow's own, or another
    // application's): the key would go where nobody looked. Read again, a few times; focus that
    // keeps moving gets the text on the clipboard only.
    if (plan.paste && !sameFront(plannedFor, Workspace::shared().frontmost())) {
        constexpr int maxReplans = 3;
        if (job.replans < maxReplans) {
            qCInfo(logInsert) << "Focus moved before the paste; reading the field again";
            Job again = job;
            ++again.replans;
            readAndPlace(again);
            return;
        }
        paste(job, {false, false, InsertOutcome::clipboardNoTextField}, key, job.text, {QClipboard::Clipboard}, {},
              plannedFor);
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto fetched = std::make_shared<bool>(false);
    std::function<void()> onFetched;
    if (plan.paste)
        onFetched = [fetched] { *fetched = true; };
    std::map<QClipboard::Mode, quint64> changesAfterWrite;
    for (const QClipboard::Mode mode : modes) {
        clipboard->setMimeData(new PastedText(text, plan.restoreClipboard, onFetched), mode);
        changesAfterWrite[mode] = m_changes[mode];
    }
    if (!plan.paste) {
        handOver(job, plan, key, text.size(), modes, snapshots, fetched, changesAfterWrite);
        return;
    }
    ClipboardSettle::whenSettled(this, [=, this] {
        handOver(job, plan, key, text.size(), modes, snapshots, fetched, changesAfterWrite);
    });
}

void Inserter::handOver(const Job &job, const InsertPlan &plan, PasteKeys::Key key, qsizetype length,
                        const QList<QClipboard::Mode> &modes, const QList<ClipboardSnapshot> &snapshots,
                        const std::shared_ptr<bool> &fetched,
                        const std::map<QClipboard::Mode, quint64> &changesAfterWrite)
{
    const bool pressed = !plan.paste || m_keys->press(key);
    if (job.handedOver)
        job.handedOver();
    if (!pressed) {
        // Without the key the target cannot have the text: it is on the clipboard only.
        qCWarning(logInsert) << "The paste key could not be sent";
        finish(job, {InsertOutcome::clipboardNoTextField, true});
        return;
    }
    qCInfo(logInsert) << "Inserted" << length << "characters";

    if (!plan.paste) {
        finish(job, {plan.outcome, true});
        return;
    }
    if (!plan.restoreClipboard) {
        // The text stays on the clipboard; a key that nobody answered typed nothing.
        QTimer::singleShot(restoreDelayMs, this, [this, job, plan, fetched] {
            m_keys->release();
            finish(job, {*fetched ? plan.outcome : InsertOutcome::clipboardNoTextField, true});
        });
        return;
    }
    QTimer::singleShot(restoreDelayMs, this, [this, job, plan, modes, snapshots, fetched, changesAfterWrite] {
        m_keys->release();
        if (!*fetched) {
            // The target never took the text: putting the old contents back now could make a
            // late paste insert them instead, so the text stays, and it was not typed.
            qCInfo(logInsert) << "The text was not fetched in time; it stays on the clipboard";
            finish(job, {InsertOutcome::clipboardNoTextField, true});
            return;
        }
        QClipboard *clipboard = QGuiApplication::clipboard();
        bool textLeft = false;
        for (qsizetype i = 0; i < modes.size(); ++i) {
            const QClipboard::Mode mode = modes[i];
            // Somebody copied or selected something since: that newer content stays.
            if (m_changes[mode] != changesAfterWrite.at(mode))
                continue;
            // An owner that did not answer in time left no whole copy to put back.
            if (!snapshots.value(i).isComplete()) {
                textLeft = textLeft || mode == QClipboard::Clipboard;
                continue;
            }
            snapshots[i].restore(clipboard, mode);
        }
        finish(job, {plan.outcome, textLeft});
    });
}

void Inserter::finish(const Job &job, InsertResult result)
{
    job.promise->addResult(result);
    job.promise->finish();
    runNext();
}
