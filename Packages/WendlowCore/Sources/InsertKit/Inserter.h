#pragma once

#include "ClipboardSnapshot.h"
#include "FocusedElement.h"
#include "InsertPlan.h"
#include "InsertResult.h"
#include "PasteKeys.h"
#include "RunningApplication.h"

#include <QClipboard>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// Puts finished text into the application that has keyboard focus: the text goes on the
// clipboard (and, for xterm, on the primary selection it pastes from), the paste key is pressed,
// and the previous contents come back afterwards. When it cannot type, the text stays on the
// clipboard and the result says why; a paste that the target never fetched is not reported as
// typed. Main thread only, and it never waits there for another program: the accessibility
// reading and the snapshot of the previous contents come from worker threads. Insertions run
// one at a time, in the order they were asked for.
class Inserter : public QObject
{
    Q_OBJECT

public:
    static Inserter &shared();

    // What the inserter reads before it places text: whether it may type, and the focused element.
    struct Reading
    {
        bool accessibility = false;
        FocusedElement element;
    };

    // Reads the accessibility state and the focused element; finishes on the main thread.
    QFuture<Reading> read();
    // With a reading taken just before (as for the final period), the text is placed without
    // asking again; an insertion that waits behind another reads afresh. `handedOver` (when
    // given) is called once the text is on the clipboard and the paste key was sent or could not
    // be, before the wait for the restore: from then on the text has left Wendlow.
    QFuture<InsertResult> insert(const QString &text, std::optional<Reading> reading = std::nullopt,
                                 std::function<void()> handedOver = {});

    static constexpr int restoreDelayMs = 600;

    // Whether the class names a terminal, which pastes with Ctrl+Shift+V.
    static bool isTerminal(const FocusedElement &element,
                           const std::optional<RunningApplication> &frontmost);
    // The key that pastes in the application in front.
    static PasteKeys::Key pasteKey(const FocusedElement &element,
                                   const std::optional<RunningApplication> &frontmost);

    // Replaceable parts (tests): an accessibility reading answered at once (none: the shared
    // one of AccessibilityAccess); no keys means the XTest ones.
    void setAccessibilityCheck(std::function<bool()> check);
    void setPasteKeys(std::unique_ptr<PasteKeys> keys);

private:
    Inserter();

    struct Job
    {
        QString text;
        std::shared_ptr<QPromise<InsertResult>> promise;
        std::optional<Reading> reading;
        std::function<void()> handedOver;
        int replans = 0;  // fresh readings taken because focus moved before the paste
    };

    void runNext();
    void place(const Job &job, bool accessibility, const FocusedElement &element);
    void paste(const Job &job, const InsertPlan &plan, PasteKeys::Key key, const QString &text,
               const QList<QClipboard::Mode> &modes, const QList<ClipboardSnapshot> &snapshots,
               const std::optional<RunningApplication> &plannedFor);
    void readAndPlace(const Job &job);
    // Presses the key once the clipboard is settled, and restores the clipboard after.
    void handOver(const Job &job, const InsertPlan &plan, PasteKeys::Key key, qsizetype length,
                  const QList<QClipboard::Mode> &modes, const QList<ClipboardSnapshot> &snapshots,
                  const std::shared_ptr<bool> &fetched, const std::map<QClipboard::Mode, quint64> &changesAfterWrite);
    void finish(const Job &job, InsertResult result);

    std::function<bool()> m_accessibility;
    std::unique_ptr<PasteKeys> m_keys;
    std::deque<Job> m_queue;
    bool m_busy = false;
    std::map<QClipboard::Mode, quint64> m_changes;
};
