/*
 * Ties each selectable speech model to its stored name, its pinned files and its folder on disk.
 * The choice is kept in the program's defaults as a raw value. manifest() supplies the file list
 * in effect, either the built-in one or a replacement named by the environment, and directory(),
 * isDownloaded() and remove() all follow from it, so they agree on one folder. The size shown to
 * users comes from the built-in list instead.
 */
#include "SpeechModel.h"

#include "ModelDownload.h"
#include "ModelFolder.h"
#include "Store/Defaults.h"
#include "Utils/Log.h"

#include <QFile>
#include <QStandardPaths>

namespace {

const ModelManifest &parakeetV3Files()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each entry gives name, size and SHA-256; gitBlob stays empty, which makes hashKind()
    // report sha256. Revision, sizes and hashes belong together and have to be changed together.
    static const ModelManifest manifest{
        QStringLiteral("csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v3-int8"),
        QStringLiteral("ed5d745623472f97cfc2e6c2916ee248798fc5a8"),
        {
            {QStringLiteral("encoder.int8.onnx"), 652282294,
             "1afbe69c1ffdabee94755f42e4daf1d93549131a3da11356bda84fcef0f2c479"},
            {QStringLiteral("decoder.int8.onnx"), 11845274,
             "0222a86147299d4dee90edf95b6d13827edb42ad8b7c9cf0b2582f030937c0b5"},
            {QStringLiteral("joiner.int8.onnx"), 6355277,
             "cbd02f3696e9944970111fb439d9c3fd365a80374565f13f2b9c7007d253fc98"},
            {QStringLiteral("tokens.txt"), 93939,
             "d58544679ea4bc6ac563d1f545eb7d474bd6cfa467f0a6e2c1dc1c7d37e3c35d"},
        }};
    return manifest;
}

const ModelManifest &parakeetV2Files()
{
    // The file names equal those of the V3 list, as the engine asks for these four names whichever
    // model it loads. Only the repository name keeps the two models' folders apart.
    static const ModelManifest manifest{
        QStringLiteral("csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v2-int8"),
        QStringLiteral("84b478d541cdbf0c296a7ab5f1e20a6f8f998114"),
        {
            {QStringLiteral("encoder.int8.onnx"), 652282309,
             "92a10bd9c23936ea0566c29f963bc57c2a5df4261b6a8921c39abea66557ca8b"},
            {QStringLiteral("decoder.int8.onnx"), 7257753,
             "4d097bae3bac5c96018d5293ba39f1b657296102b142affda40378f38b020f41"},
            {QStringLiteral("joiner.int8.onnx"), 1739080,
             "77a29f3e5ac7d37074e0af465391b80f314015d5b97f0f90c6c7767f1d56f428"},
            {QStringLiteral("tokens.txt"), 9384,
             "ec182b70dd42113aff6c5372c75cac58c952443eb22322f57bbd7f53977d497d"},
        }};
    return manifest;
}

// Pinned files of another source for one model, for the tests of the whole program: the folder
// named by WENDLOW_SPEECH_MANIFESTS holds "<raw value>.json" manifests. Outside input like any
// file: one that does not parse, or whose repository, revision or file names are not plain names
// (the repository's name becomes the model's folder), pins nothing. Never silent.
std::optional<ModelManifest> replacedManifest(const QString &rawValue)
{
    const QString folder = qEnvironmentVariable("WENDLOW_SPEECH_MANIFESTS");
    if (folder.isEmpty())
        return std::nullopt;
    QFile file(folder + QLatin1Char('/') + rawValue + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 1 MiB. A longer file is cut there, and JSON cut in the middle does not parse,
    // so it pins nothing.
    auto manifest = ModelManifest::fromJson(file.read(1024 * 1024));
    // An empty text means the manifest can be used; parsing alone does not judge the repository
    // and revision.
    const QString problem = manifest ? manifest->namingProblem() : QStringLiteral("it is no model manifest");
    // The folder lies in a home folder: named in debug messages only.
    qCDebug(logSpeech, "The manifest of %s: %s", qPrintable(rawValue), qPrintable(file.fileName()));
    if (!problem.isEmpty()) {
        qCWarning(logSpeech, "The files of %s are not pinned by its manifest in WENDLOW_SPEECH_MANIFESTS: %s",
                  qPrintable(rawValue), qPrintable(problem));
        return std::nullopt;
    }
    qCWarning(logSpeech, "The files of %s are pinned by its manifest in WENDLOW_SPEECH_MANIFESTS instead of the "
              "built-in list", qPrintable(rawValue));
    return manifest;
}

} // namespace

SpeechModel SpeechModel::chosen()
{
    const auto stored = Defaults::shared().string(QLatin1String(defaultsKey));
    // Whatever is not exactly "parakeet-v2", a missing or unknown value included, means V3.
    return stored == QLatin1String("parakeet-v2") ? parakeetV2 : parakeetV3;
}

void SpeechModel::setChosen(SpeechModel model)
{
    Defaults::shared().setString(QLatin1String(defaultsKey), model.rawValue());
}

// Stricter than chosen(): an unknown name gives no model here instead of falling back to V3.
std::optional<SpeechModel> SpeechModel::fromRawValue(const QString &raw)
{
    if (raw == QLatin1String("parakeet-v3"))
        return SpeechModel(parakeetV3);
    if (raw == QLatin1String("parakeet-v2"))
        return SpeechModel(parakeetV2);
    return std::nullopt;
}

QString SpeechModel::rawValue() const
{
    return m_value == parakeetV2 ? QStringLiteral("parakeet-v2") : QStringLiteral("parakeet-v3");
}

QString SpeechModel::displayName() const
{
    return m_value == parakeetV2 ? QStringLiteral("Parakeet V2") : QStringLiteral("Parakeet V3");
}

QString SpeechModel::sizeDescription() const
{
    // The built-in files, never those a test pins instead: the size is what a user downloads.
    const ModelManifest &pinned = m_value == parakeetV2 ? parakeetV2Files() : parakeetV3Files();
    return megabytes(pinned.totalBytes());
}

QString SpeechModel::megabytes(qint64 bytes)
{
    constexpr qint64 tenMegabytes = 10000000;
    // Rounds to the nearest ten decimal megabytes by adding half a step before dividing. The V3
    // files total 670576784 bytes; plus 5000000 and divided by 10000000 that is 67, shown as "670
    // MB". A negative count is shown as "0 MB".
    const qint64 tens = (qMax<qint64>(bytes, 0) + tenMegabytes / 2) / tenMegabytes;
    return QStringLiteral("%1 MB").arg(tens * 10);
}

const ModelManifest &SpeechModel::manifest() const
{
    // Both replacements are looked up on the first call, whichever model asks, and kept from then
    // on. A later change to the variable or the files has no effect, and the returned references
    // stay valid.
    static const std::optional<ModelManifest> replacedV3 = replacedManifest(SpeechModel(parakeetV3).rawValue());
    static const std::optional<ModelManifest> replacedV2 = replacedManifest(SpeechModel(parakeetV2).rawValue());
    if (m_value == parakeetV2)
        return replacedV2 ? *replacedV2 : parakeetV2Files();
    return replacedV3 ? *replacedV3 : parakeetV3Files();
}

QString SpeechModel::modelsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/com.pardu.wendlow.speech/speech-models");
}

QString SpeechModel::directory() const
{
    // The folder is named after the repository of the manifest in effect, so a replacement with
    // another repository name also moves the model's folder.
    return modelsFolder() + QLatin1Char('/') + manifest().folderName();
}

bool SpeechModel::isDownloaded() const
{
    // Completeness is judged against the manifest in effect, not merely by whether the folder
    // exists.
    return ModelFolder::isComplete(directory(), manifest());
}

void SpeechModel::remove() const
{
    const QString parent = modelsFolder();
    // Besides the model's folder, the staging folder that ModelDownload derives from it is
    // removed. Both calls name the models folder as the parent.
    ModelFolder::removeInside(parent, directory());
    ModelFolder::removeInside(parent, ModelDownload::stagingFolder(directory()));
}
