#pragma once

#include "FocusedElement.h"
#include "InsertPlan.h"
#include "InsertResult.h"
#include "PasteKeys.h"
#include "RunningApplication.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// Puts finished text into the application that has keyboard focus: the text goes on the
// clipboard, the paste key is pressed, and the previous clipboard comes back afterwards. When
// it cannot type, the text stays on the clipboard and the result says why. Main thread only;
// insertions run one at a time, in the order they were asked for.
class Inserter : public QObject
{
    Q_OBJECT

public:
    static Inserter &shared();

    QFuture<InsertResult> insert(const QString &text);

    static constexpr int restoreDelayMs = 600;

    // Whether the class names a terminal, which pastes with Ctrl+Shift+V.
    static bool isTerminal(const FocusedElement &element,
                           const std::optional<RunningApplication> &frontmost);

    // Replaceable parts (tests); no keys means the XTest ones.
    void setAccessibilityCheck(std::function<bool()> check);
    void setPasteKeys(std::unique_ptr<PasteKeys> keys);

private:
    Inserter();

    struct Job
    {
        QString text;
        std::shared_ptr<QPromise<InsertResult>> promise;
    };

    void runNext();
    void place(const Job &job, bool accessibility, const FocusedElement &element);
    void finish(const Job &job, InsertResult result);

    std::function<bool()> m_accessibility;
    std::unique_ptr<PasteKeys> m_keys;
    std::deque<Job> m_queue;
    bool m_busy = false;
    quint64 m_clipboardChanges = 0;
};
