#include "Inserter.h"

#include "AccessibilityAccess.h"
#include "ClipboardSnapshot.h"
#include "FocusTracker.h"
#include "FocusedTextTarget.h"
#include "Log.h"
#include "PastedText.h"
#include "Spacing.h"
#include "Workspace.h"
#include "XTestPasteKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <QTimer>

Inserter &Inserter::shared()
{
    static Inserter *inserter = new Inserter;  // lives for the whole process
    return *inserter;
}

Inserter::Inserter()
    : m_accessibility(&AccessibilityAccess::isTrusted), m_keys(std::make_unique<XTestPasteKeys>())
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            ++m_clipboardChanges;
    });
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

QFuture<InsertResult> Inserter::insert(const QString &text)
{
    Job job{text, std::make_shared<QPromise<InsertResult>>()};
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
    const bool accessibility = m_accessibility();
    if (!accessibility) {
        place(job, false, FocusedElement{});
        return;
    }
    FocusTracker::shared().focusedElement().then(this, [this, job](const FocusedElement &element) {
        place(job, true, element);
    });
}

void Inserter::place(const Job &job, bool accessibility, const FocusedElement &element)
{
    const auto frontmost = accessibility ? Workspace::shared().frontmost() : std::nullopt;
    const FocusedTextTarget target = FocusedTextTarget::classify(accessibility, element, frontmost);
    const InsertPlan plan = InsertPlan::decide(accessibility, target);

    QString toPlace = job.text;
    if (plan.paste)
        toPlace = Spacing::prefix(Spacing::characterBefore(element), job.text) + job.text;

    QClipboard *clipboard = QGuiApplication::clipboard();
    const ClipboardSnapshot snapshot =
        plan.restoreClipboard ? ClipboardSnapshot::take(clipboard) : ClipboardSnapshot();

    auto fetched = std::make_shared<bool>(false);
    std::function<void()> onFetched;
    if (plan.restoreClipboard)
        onFetched = [fetched] { *fetched = true; };
    clipboard->setMimeData(new PastedText(toPlace, plan.restoreClipboard, onFetched),
                           QClipboard::Clipboard);
    const quint64 changesAfterWrite = m_clipboardChanges;

    if (plan.paste && !m_keys->press(isTerminal(element, frontmost)))
        qCWarning(logInsert) << "The paste key could not be sent";
    qCInfo(logInsert) << "Inserted" << toPlace.size() << "characters";

    if (!plan.restoreClipboard) {
        finish(job, {plan.outcome, true});
        return;
    }
    QTimer::singleShot(restoreDelayMs, this, [this, job, plan, snapshot, fetched, changesAfterWrite] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (m_clipboardChanges != changesAfterWrite) {
            // Somebody copied something since: that newer content stays.
            finish(job, {plan.outcome, false});
            return;
        }
        if (!*fetched) {
            // The target never took the text: putting the old contents back now could make a
            // late paste insert them instead, so the text stays.
            qCInfo(logInsert) << "The text was not fetched in time; it stays on the clipboard";
            finish(job, {plan.outcome, true});
            return;
        }
        snapshot.restore(clipboard);
        finish(job, {plan.outcome, false});
    });
}

void Inserter::finish(const Job &job, InsertResult result)
{
    job.promise->addResult(result);
    job.promise->finish();
    runNext();
}
