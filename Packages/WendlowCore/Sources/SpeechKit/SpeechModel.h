#pragma once

#include "ModelManifest.h"

#include <QList>
#include <QString>

#include <optional>

// The speech-recognition models the user can choose between, and the stored choice.
class SpeechModel
{
public:
    enum Value { parakeetV3, parakeetV2 };

    static constexpr auto defaultsKey = "speechModel";

    constexpr SpeechModel(Value value = parakeetV3) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static SpeechModel standard() { return parakeetV3; }
    static QList<SpeechModel> allCases() { return {parakeetV3, parakeetV2}; }

    // The user's choice under "speechModel": exactly "parakeet-v2" reads as Parakeet V2,
    // anything else (or nothing) as Parakeet V3. Safe from any thread.
    static SpeechModel chosen();
    static void setChosen(SpeechModel model);

    static std::optional<SpeechModel> fromRawValue(const QString &raw);
    QString rawValue() const;
    QString displayName() const;
    // What the download of this model weighs, from its built-in pinned files: their sizes
    // added up, in megabytes rounded to the nearest ten ("670 MB"). Every surface that names
    // the model's size says this.
    QString sizeDescription() const;
    static QString megabytes(qint64 bytes);

    // The pinned files of this model on the model library.
    const ModelManifest &manifest() const;

    // The engine's own folder of speech models, $XDG_DATA_HOME/com.pardu.wendlow.speech/speech-models:
    // beside the data folder, not in it, so demo-data mode and the data folder's own sweeps
    // never touch a half-gigabyte download.
    static QString modelsFolder();
    // This model's folder inside modelsFolder(); the same on every call.
    QString directory() const;
    // True when the folder holds this model complete and verified. Asked anew on every call.
    bool isDownloaded() const;
    // Deletes the model's folder and any unfinished download of it. Ignores failures; never
    // touches anything outside the models folder.
    void remove() const;

private:
    Value m_value;
};

inline size_t qHash(SpeechModel model, size_t seed = 0)
{
    return ::qHash(int(SpeechModel::Value(model)), seed);
}
