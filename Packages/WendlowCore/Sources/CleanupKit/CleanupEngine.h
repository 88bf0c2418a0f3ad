#pragma once

#include "CleanupContainer.h"
#include "LanguageModel/ChatRequest.h"
#include "LanguageModel/GenerationSettings.h"

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>

// The worker that owns the loaded cleanup model and turns one dictation at a time into clean
// written text with one chat request: the instruction, six worked examples as earlier turns and
// the wrapped dictation. Every operation runs on the engine's own worker thread, one at a time
// (so one load at a time and one request at a time), and answers through a QFuture; callers
// attach continuations with a context object to get the result on their own thread.
//
// Each load carries the load generation it started in; unload() raises the generation, so a
// load that is still running when the model is unloaded is dropped when it finishes and leaves
// nothing resident.
class CleanupEngine : public QObject
{
    Q_OBJECT

public:
    explicit CleanupEngine(QString folder, CleanupContainer::Loader loader = CleanupContainer::runtime(),
                           QObject *parent = nullptr);
    ~CleanupEngine() override;

    const QString &folder() const { return m_folder; }

    // Loads the model unless it is loaded; fails with the runtime's load error.
    QFuture<void> prepare();
    // Drops the model at once (a request that is using it keeps it until it ends).
    void unload();
    // The accepted cleaned text; fails with CleanupGuard::Rejection, CleanupError (not ready)
    // or the runtime's error.
    QFuture<QString> clean(const QString &text, const QStringList &terms);
    // The unwrapped reply, not yet validated; the same errors except the rejection.
    QFuture<QString> generate(const QString &text, const QStringList &terms);

    bool isLoaded() const;

    // Maximal runs of characters that are not white space.
    static int wordCount(const QString &text);
    // Greedy decoding with at most 3 × words + 64 new tokens.
    static GenerationSettings settings(const QString &text);
    // The chat request for one dictation.
    static ChatRequest request(const QString &text, const QStringList &terms);

Q_SIGNALS:
    // A load failed (emitted from the worker thread).
    void loadFailed();

private:
    std::shared_ptr<CleanupContainer> load();
    QString respond(const QString &text, const QStringList &terms);

    QString m_folder;
    CleanupContainer::Loader m_loader;
    mutable QMutex m_mutex;
    std::shared_ptr<CleanupContainer> m_container;
    quint64 m_loadGeneration = 0;
    QThreadPool m_worker;
};
