/*
 * Loads the cleanup model on demand and runs requests against it on a single worker thread. clean
 * and generate both go through respond, which gets the model from load, sends the built request
 * and unwraps the reply; clean then validates it as well. The mutex guards only the model pointer
 * and the load generation, which unload changes from other threads.
 */
#include "CleanupEngine.h"

#include "CleanupError.h"
#include "TextKit/CleanupGuard.h"
#include "TextKit/CleanupPrompt.h"
#include "Utils/Log.h"

#include <QPromise>
#include <QtConcurrent>

namespace {

// Runs work on the pool and keeps the exception it throws as it is, so a continuation's
// onFailed sees CleanupGuard::Rejection, CleanupError or the runtime's error.
template<typename T, typename Work>
QFuture<T> runOn(QThreadPool *pool, Work work)
{
    // Left to itself, QtConcurrent would wrap an exception not derived from QException in
    // QUnhandledException, and a handler for the real type would not match.
    return QtConcurrent::run(pool, [work = std::move(work)](QPromise<T> &promise) {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

} // namespace

CleanupEngine::CleanupEngine(QString folder, CleanupContainer::Loader loader, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_loader(std::move(loader))
{
    m_worker.setMaxThreadCount(1);
}

CleanupEngine::~CleanupEngine()
{
    m_worker.waitForDone();
}

QFuture<void> CleanupEngine::prepare()
{
    return runOn<void>(&m_worker, [this] { load(); });
}

void CleanupEngine::unload()
{
    // The pointer is swapped out under the lock but released on return, after the unlock, so
    // freeing a model does not hold up isLoaded.
    std::shared_ptr<CleanupContainer> dropped;
    QMutexLocker lock(&m_mutex);
    ++m_loadGeneration;
    dropped.swap(m_container);
    lock.unlock();
    if (dropped)
        qCInfo(logCleanup) << "cleanup model unloaded";
}

QFuture<QString> CleanupEngine::clean(const QString &text, const QStringList &terms)
{
    return runOn<QString>(&m_worker, [this, text, terms] {
        return CleanupGuard::validate(text, respond(text, terms));
    });
}

QFuture<QString> CleanupEngine::generate(const QString &text, const QStringList &terms)
{
    return runOn<QString>(&m_worker, [this, text, terms] { return respond(text, terms); });
}

bool CleanupEngine::isLoaded() const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_container);
}

std::shared_ptr<CleanupContainer> CleanupEngine::load()
{
    QMutexLocker lock(&m_mutex);
    if (m_container)
        return m_container;
    const quint64 generation = m_loadGeneration;
    // Loading runs without the mutex, so unload and isLoaded need not wait for it. The single
    // worker thread is what prevents a second load meanwhile.
    lock.unlock();

    std::shared_ptr<CleanupContainer> loaded;
    try {
        loaded = m_loader(m_folder);
    } catch (...) {
        qCWarning(logCleanup) << "cleanup model failed to load";
        Q_EMIT loadFailed();
        throw;
    }
    lock.relock();
    // A load begun at generation 4 finds 5 here if unload ran meanwhile, and returns null. respond
    // turns that into notReady, while prepare ends normally.
    if (generation != m_loadGeneration || !loaded)
        return {}; // unloaded meanwhile: the model is dropped with `loaded`
    m_container = loaded;
    qCInfo(logCleanup) << "cleanup model loaded";
    return m_container;
}

QString CleanupEngine::respond(const QString &text, const QStringList &terms)
{
    // This local reference keeps the model alive until the reply is done, even if unload runs
    // during it.
    const std::shared_ptr<CleanupContainer> container = load();
    if (!container)
        throw CleanupError::notReady();
    return CleanupGuard::unwrap(container->respond(request(text, terms)));
}

int CleanupEngine::wordCount(const QString &text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

GenerationSettings CleanupEngine::settings(const QString &text)
{
    GenerationSettings settings;
    // Twenty words allow 3 * 20 + 64 = 124 tokens; an empty text still gets 64.
    settings.maxTokens = 3 * wordCount(text) + 64;
    return settings;
}

ChatRequest CleanupEngine::request(const QString &text, const QStringList &terms)
{
    ChatRequest request;
    request.systemInstruction = CleanupPrompt::instructions(terms);
    for (const CleanupPrompt::Example &example : CleanupPrompt::examples()) {
        request.examples.append({ChatMessage::Role::User, CleanupGuard::wrap(example.dictation)});
        request.examples.append({ChatMessage::Role::Assistant, example.cleaned});
    }
    request.userMessage = CleanupGuard::wrap(text);
    // The cleaned text is mostly the dictation itself: decoding checks its tokens as proposals.
    request.replyDraft = text;
    request.settings = settings(text);
    return request;
}
