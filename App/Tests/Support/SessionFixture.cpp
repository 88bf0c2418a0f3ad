/*
 * Builds dictation sessions over the test's store and the tiny models, which the constructor
 * installs in a temporary folder, one subfolder per speech model. A session finds and manages
 * those files through the callbacks set in makeSession(), some of which call back into the
 * fixture, so the fixture has to outlive its sessions. FakeCleanup answers a cleanup request at
 * once, or keeps it until release().
 */
#include "SessionFixture.h"

#include "SpeechKit/ModelFolder.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ExactFix.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/WendlowStore.h"

#include <QPromise>

SessionFixture::SessionFixture()
    : m_container(WendlowStore::container(false))
    , m_names{{SpeechModel::parakeetV3, tinyName(SpeechModel::parakeetV3)},
              {SpeechModel::parakeetV2, tinyName(SpeechModel::parakeetV2)}}
{
    for (const SpeechModel model : SpeechModel::allCases())
        TinyModels::install(m_names.value(model), folderOf(model));
    // Each test starts from an empty store and no recordings.
    ModelContext &context = m_container->mainContext();
    // A fetch that yields no value counts as an empty list, here and in the two loops below, so
    // nothing is removed then.
    for (Dictation *record : context.fetch<Dictation>().value_or(QList<Dictation *>{}))
        context.remove(record);
    for (ExactFix *fix : context.fetch<ExactFix>().value_or(QList<ExactFix *>{}))
        context.remove(fix);
    for (NameTerm *name : context.fetch<NameTerm>().value_or(QList<NameTerm *>{}))
        context.remove(name);
    context.save();
    QDir(AudioFiles::folder()).removeRecursively();
}

SessionFixture::~SessionFixture() = default;

QString SessionFixture::tinyName(SpeechModel model)
{
    return model == SpeechModel::parakeetV2 ? QStringLiteral("wrong-shape") : QStringLiteral("predictable");
}

QString SessionFixture::folderOf(SpeechModel model) const
{
    return m_models.filePath(model.rawValue());
}

bool SessionFixture::installed(SpeechModel model) const
{
    return ModelFolder::isComplete(folderOf(model), TinyModels::manifest(m_names.value(model)));
}

void SessionFixture::uninstall(SpeechModel model)
{
    QDir(folderOf(model)).removeRecursively();
}

std::unique_ptr<DictationSession> SessionFixture::makeSession(std::shared_ptr<CleanupStep> cleanup)
{
    // The locator holds its own copies of the names and the root and reads no member of the
    // fixture. It must build the same path as folderOf(), where the constructor put the files.
    const auto names = m_names;
    const QString root = m_models.path();
    auto locator = [root, names](SpeechModel model) {
        return Transcriber::ModelLocation{root + QLatin1Char('/') + model.rawValue(),
                                          TinyModels::manifest(names.value(model))};
    };
    DictationSession::Parts parts;
    parts.transcriber = std::make_shared<Transcriber>(std::make_shared<SherpaOnnxEngine>(), locator);
    parts.cleanup = std::move(cleanup);
    // These three capture the fixture itself, so a later uninstall() or a new freeSpace shows at
    // the session's next question.
    parts.models.isDownloaded = [this](SpeechModel model) { return installed(model); };
    parts.models.remove = [this](SpeechModel model) { uninstall(model); };
    parts.models.availableSpace = [this] { return freeSpace; };
    // Copied at this point: a watch set after makeSession() does not reach this session.
    parts.polishWatch = polishWatch;
    return std::make_unique<DictationSession>(m_container->mainContext(), std::move(parts));
}

QFuture<QString> FakeCleanup::clean(const QString &text, const QStringList &terms)
{
    ++calls;
    lastTerms = terms;
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    // The answer function is copied with the text, so changing `answer` does not alter a request
    // already held.
    auto run = [promise, text, answer = answer] {
        try {
            promise->addResult(answer(text));
        } catch (...) {
            // An answer that throws ends up in the future, instead of escaping from clean() or
            // release().
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    // There is room for one held request; a second one takes the place of the first.
    if (held)
        m_pending = run;
    else
        run();
    return promise->future();
}

void FakeCleanup::release()
{
    // The member is emptied before the call, so a second release() does nothing, and a request
    // made while the first is being answered can be held in turn.
    if (auto pending = std::exchange(m_pending, {}))
        pending();
}

QList<Dictation *> SessionFixture::records(DictationStatus status)
{
    QList<Dictation *> found;
    for (Dictation *record : m_container->mainContext().fetch<Dictation>().value_or(QList<Dictation *>{})) {
        if (record->status() == status)
            found.append(record);
    }
    return found;
}
