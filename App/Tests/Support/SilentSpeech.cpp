/*
 * Supplies an engine that reads no model and recognises any sound as empty text, and the session
 * parts built on it. The tiny model is installed all the same, because the check for a downloaded
 * model looks at the files in the folder.
 */
#include "SilentSpeech.h"

#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/Transcriber.h"

namespace {

class SilentRecognizer : public SpeechRecognizer
{
public:
    QString recognize(const std::vector<float> &) override { return {}; }
};

} // namespace

std::shared_ptr<SpeechRecognizer> SilentSpeech::load(const QString &, const ModelManifest &, int)
{
    return std::make_shared<SilentRecognizer>();
}

DictationSession::Parts SilentSpeech::sessionParts(const QString &modelFolder)
{
    TinyModels::install(QStringLiteral("predictable"), modelFolder);
    const ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
    DictationSession::Parts parts;
    // The model asked for is ignored, so each one leads to the same folder and manifest.
    parts.transcriber = std::make_shared<Transcriber>(std::make_shared<SilentSpeech>(), [modelFolder, manifest](SpeechModel) {
        return Transcriber::ModelLocation{modelFolder, manifest};
    });
    parts.models.isDownloaded = [modelFolder, manifest](SpeechModel) {
        return ModelFolder::isComplete(modelFolder, manifest);
    };
    return parts;
}
