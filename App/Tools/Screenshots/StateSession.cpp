/*
 * Builds a dictation session whose transcriber finds its model in a temporary folder, with the
 * caller's answers about which models are on disk. The folder is a member declared before the
 * session, so it outlives it.
 */
#include "StateSession.h"

#include "SpeechKit/SherpaOnnxEngine.h"
#include "SpeechKit/Transcriber.h"

StateSession::StateSession(ModelContext &context, const QUrl &library, const SpeechModelFiles &files)
    : m_files(files)
{
    ModelManifest manifest;
    manifest.repository = QStringLiteral("wendlow-shots/small-model");
    manifest.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    manifest.files = {ModelFile{QStringLiteral("encoder.int8.onnx"), 1000, QByteArray(64, 'a')}};
    const QString path = m_folder.filePath(QStringLiteral("model"));
    DictationSession::Parts parts;
    // Whichever model is asked for, the location is the same path and manifest, both captured by
    // value.
    parts.transcriber = std::make_shared<Transcriber>(
        std::make_shared<SherpaOnnxEngine>(),
        [path, manifest](SpeechModel) { return Transcriber::ModelLocation{path, manifest}; }, library);
    parts.models = files;
    m_session = std::make_unique<DictationSession>(context, std::move(parts));
}

StateSession::~StateSession()
{
    // Downloads are cancelled while the session that owns them still exists.
    m_session->downloads().cancelDownload();
    m_session.reset();
}

SpeechModelFiles StateSession::files(bool installed, qint64 freeSpace)
{
    SpeechModelFiles files;
    // The answer is fixed at creation: a finished download or a remove does not change it.
    files.isDownloaded = [installed](SpeechModel) { return installed; };
    files.remove = [](SpeechModel) {};
    files.availableSpace = [freeSpace] { return std::optional(freeSpace); };
    return files;
}
