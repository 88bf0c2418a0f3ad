/*
 * Gives tests small models from the source tree and plain audio to run through them. install reads
 * the fixture's manifest, copies the files it lists and then writes the marker; noise and silence
 * make samples at 16000 a second.
 */
#pragma once

#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/ModelManifest.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <random>
#include <vector>

// The tiny TDT transducers in data/tiny-tdt (made by data/tiny-tdt/generate.py): "random",
// "predictable" and "wrong-shape". Header only: it needs WENDLOW_SOURCE_DIR of the test or
// benchmark that includes it.
namespace TinyModels {


inline QString fixtureFolder(const QString &name)
{
    return QStringLiteral(WENDLOW_SOURCE_DIR "/Packages/WendlowCore/Tests/SpeechKit/data/tiny-tdt/") + name;
}

// A missing or unparsable manifest ends the whole process through qFatal, so callers get a usable
// one or nothing.
inline ModelManifest manifest(const QString &name)
{
    QFile file(fixtureFolder(name) + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    auto parsed = ModelManifest::fromJson(file.readAll());
    if (!parsed)
        qFatal("bad manifest %s", qPrintable(file.fileName()));
    // Whatever the file says, the repository and revision are set here, so each fixture has a
    // fixed identity of its own.
    parsed->repository = QStringLiteral("wendlow-tests/tiny-tdt-") + name;
    parsed->revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    return *parsed;
}

inline void install(const QString &name, const QString &folder)
{
    QDir().mkpath(folder);
    const ModelManifest files = manifest(name);
    for (const ModelFile &f : files.files) {
        // QFile::copy refuses to overwrite, so an old file goes first; this lets install run again
        // on the same folder.
        QFile::remove(folder + QLatin1Char('/') + f.name);
        QFile::copy(fixtureFolder(name) + QLatin1Char('/') + f.name, folder + QLatin1Char('/') + f.name);
        // The copy takes over the source's permissions, which may be read-only.
        QFile::setPermissions(folder + QLatin1Char('/') + f.name, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Written last, once the copying is done.
    ModelFolder::writeMarker(folder, files);
}

inline std::vector<float> noise(double seconds, float amplitude = 0.3f, unsigned seed = 7)
{
    // A fixed seed makes the noise repeat from run to run.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> samples(size_t(seconds * 16000));
    for (float &s : samples)
        s = uniform(random);
    return samples;
}

inline std::vector<float> silence(double seconds)
{
    return std::vector<float>(size_t(seconds * 16000), 0.0f);
}

} // namespace TinyModels
