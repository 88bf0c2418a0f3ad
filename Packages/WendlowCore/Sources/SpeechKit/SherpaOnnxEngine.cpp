/*
 * Loads a transducer model through the sherpa-onnx C API and turns samples into text with it.
 * load() checks the library version and the four model files, creates the native recogniser and
 * wraps it in an object that owns it. Each recognize() call then works on a stream of its own.
 * Failures leave both as EngineFailure, whether the library returned null or threw.
 */
#include "SherpaOnnxEngine.h"

#include "Utils/PhysicalCores.h"

#include "SherpaOnnxApi.h"
#include "SpeechError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <climits>
#include <cstring>

namespace {

constexpr int sampleRate = 16000;
constexpr int featureDim = 128;

// The library is built for SSE. Code that ran before on this thread (for instance a regular
// expression's JIT-compiled matcher) may leave the upper halves of the AVX registers in use, and
// every SSE instruction then pays a transition penalty: recognition ran about five times slower.
// Clearing them on the way in costs nothing.
void clearUpperVectorState()
{
#if defined(__x86_64__)
    // The processor is asked once, on the first call. Without AVX the instruction would be
    // illegal, hence the test.
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        asm volatile("vzeroupper" ::: "memory");
#endif
}

// Owns the native recogniser and destroys it with itself. load() constructs it only with a
// non-null pointer.
class SherpaOnnxRecognizer : public SpeechRecognizer
{
public:
    explicit SherpaOnnxRecognizer(const SherpaOnnxOfflineRecognizer *recognizer) : m_recognizer(recognizer) {}
    ~SherpaOnnxRecognizer() override { SherpaOnnxDestroyOfflineRecognizer(m_recognizer); }

    QString recognize(const std::vector<float> &samples) override
    {
        // The library aborts on an empty input: never hand it one.
        if (samples.empty())
            throw EngineFailure("no samples");
        // The library takes the count as int32_t, so a larger size would be cut by the cast below.
        if (samples.size() > size_t(INT32_MAX))
            throw EngineFailure("too many samples");
        clearUpperVectorState();
        const SherpaOnnxOfflineStream *stream = SherpaOnnxCreateOfflineStream(m_recognizer);
        if (!stream)
            throw EngineFailure("no stream");
        // Releases the stream on every way out, exceptions included.
        const auto destroyStream = qScopeGuard([stream] { SherpaOnnxDestroyOfflineStream(stream); });
        try {
            SherpaOnnxAcceptWaveformOffline(stream, sampleRate, samples.data(), int32_t(samples.size()));
            SherpaOnnxDecodeOfflineStream(m_recognizer, stream);
            const SherpaOnnxOfflineRecognizerResult *result = SherpaOnnxGetOfflineStreamResult(stream);
            if (!result)
                throw EngineFailure("no result");
            // fromUtf8() copies the text, which must happen before the result that holds it is
            // destroyed.
            const QString text = QString::fromUtf8(result->text ? result->text : "");
            SherpaOnnxDestroyOfflineRecognizerResult(result);
            return text;
        } catch (const EngineFailure &) {
            // EngineFailure is itself a std::exception, so it is passed on here before the next
            // handler would wrap it again.
            throw;
        } catch (const std::exception &e) {
            throw EngineFailure(e.what());
        } catch (...) {
            throw EngineFailure("recognition failed");
        }
    }

private:
    const SherpaOnnxOfflineRecognizer *m_recognizer;
};

} // namespace

QString SherpaOnnxEngine::libraryVersion()
{
    const char *version = SherpaOnnxGetVersionStr();
    return QString::fromUtf8(version ? version : "");
}

bool SherpaOnnxEngine::isSupportedLibrary()
{
    return libraryVersion() == QLatin1String(requiredVersion);
}

int SherpaOnnxEngine::defaultThreadCount()
{
    // A machine with 16 cores gets 8 threads, and a count of 0 would still give 1.
    return qBound(1, PhysicalCores::count(), 8);
}

std::shared_ptr<SpeechRecognizer> SherpaOnnxEngine::load(const QString &folder, const ModelManifest &manifest,
                                                         int threads)
{
    if (!isSupportedLibrary())
        throw EngineFailure("unsupported sherpa-onnx version " + libraryVersion().toStdString());
    // A file must be listed in the manifest and present in the folder. Its size and hash are not
    // checked here; that has to happen before load().
    const auto path = [&](const char *name) -> QByteArray {
        if (!manifest.file(QLatin1String(name)))
            throw EngineFailure(std::string("the model has no ") + name);
        const QString file = QDir(folder).filePath(QLatin1String(name));
        if (!QFileInfo(file).isFile())
            throw EngineFailure(std::string("missing ") + name);
        return QFile::encodeName(file);
    };
    // These four arrays own the path bytes that config points to, so they must stay in scope until
    // the recogniser has been created.
    const QByteArray encoder = path("encoder.int8.onnx");
    const QByteArray decoder = path("decoder.int8.onnx");
    const QByteArray joiner = path("joiner.int8.onnx");
    const QByteArray tokens = path("tokens.txt");

    SherpaOnnxOfflineRecognizerConfig config;
    // Zeroes every field, so that those not set below are null or 0 and the library applies its
    // defaults.
    std::memset(&config, 0, sizeof config);
    config.feat_config.sample_rate = sampleRate;
    config.feat_config.feature_dim = featureDim;
    config.model_config.transducer.encoder = encoder.constData();
    config.model_config.transducer.decoder = decoder.constData();
    config.model_config.transducer.joiner = joiner.constData();
    config.model_config.tokens = tokens.constData();
    // The caller's number is forced into 1 to 64, so 0 or a negative one means a single thread.
    config.model_config.num_threads = qBound(1, threads, 64);
    config.model_config.provider = "cpu";
    config.model_config.model_type = "nemo_transducer";
    config.decoding_method = "greedy_search";

    const SherpaOnnxOfflineRecognizer *recognizer = nullptr;
    clearUpperVectorState();
    try {
        recognizer = SherpaOnnxCreateOfflineRecognizer(&config);
    } catch (const std::exception &e) {
        throw EngineFailure(e.what());
    } catch (...) {
        throw EngineFailure("the engine could not load the model");
    }
    if (!recognizer)
        throw EngineFailure("the engine could not load the model");
    // From here the wrapper owns the native recogniser, and the last shared_ptr to go destroys it.
    return std::make_shared<SherpaOnnxRecognizer>(recognizer);
}
