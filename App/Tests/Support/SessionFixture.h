#pragma once

#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "CaptureKit/AudioDevices.h"
#include "Session/CleanupStep.h"
#include "Session/DictationSession.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "SpeechKit/Transcriber.h"
#include "Store/ModelContainer.h"

#include <QFuture>
#include <QHash>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <memory>

// What the session tests and the road test build a session from: the real store of the test's
// data folder, the real sherpa-onnx engine on the tiny models ("predictable" for Parakeet V3,
// "wrong-shape", whose recognition always fails, for Parakeet V2), and a cleanup step of the
// test's own, since no real cleanup model runs here.
class SessionFixture
{
public:
    SessionFixture();
    ~SessionFixture();

    // The session over the tiny models; `cleanup` may be none.
    std::unique_ptr<DictationSession> makeSession(std::shared_ptr<CleanupStep> cleanup = {});
    // Free bytes the session's space check sees; none for "cannot be measured".
    std::optional<qint64> freeSpace;
    // Called where the session's polish runs, on its thread; none: nothing.
    std::function<void()> polishWatch;

    ModelContainer &container() { return *m_container; }
    // The stored history records of one status.
    QList<Dictation *> records(DictationStatus status);
    QString folderOf(SpeechModel model) const;
    // The tiny model that stands for a speech model.
    static QString tinyName(SpeechModel model);
    bool installed(SpeechModel model) const;
    void uninstall(SpeechModel model);

private:
    QTemporaryDir m_models;
    std::unique_ptr<ModelContainer> m_container;
    QHash<SpeechModel, QString> m_names;
};

// A cleanup model stand-in: ready or not, answering with a function of the text (which may
// throw, as a refused or failed cleanup does), optionally only once the test lets it.
class FakeCleanup : public CleanupStep
{
public:
    bool ready = true;
    std::function<QString(const QString &)> answer = [](const QString &text) { return text; };
    // When set, answers wait until release() is called.
    bool held = false;
    int calls = 0;
    QStringList lastTerms;

    bool isReady() const override { return ready; }
    QFuture<QString> clean(const QString &text, const QStringList &terms) override;
    void release();

private:
    std::function<void()> m_pending;
};

// A sound server that answers, or not, and has no microphone at all.
class NoMicrophoneDevices : public AudioDevices
{
public:
    bool answering = true;

    bool answers() override { return answering; }
    std::vector<AudioSource> sources() override { return {}; }
    std::optional<QString> defaultSourceName() override
    {
        return answering ? std::optional<QString>(QString()) : std::nullopt;
    }
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &) override { return nullptr; }
};
