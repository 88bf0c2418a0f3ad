/*
 * Runs pactl once for each request and reads its output, so no connection to the sound server is
 * held between calls. Loading gives a module index that the caller keeps for unloading. The
 * frequency function works on samples alone and needs no server.
 */
#include "SoundServer.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace SoundServer {

namespace {

// Returns the output even when pactl failed or ran past 20 seconds; a caller that must know passes
// ok.
QByteArray pactl(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    const bool finished = process.waitForFinished(20000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

bool available()
{
    return qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION") && qEnvironmentVariableIsSet("PULSE_SERVER");
}

QJsonArray list(const QString &what)
{
    // Output that is no JSON array, such as none at all after a failure, gives an empty array.
    return QJsonDocument::fromJson(pactl({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), what}))
        .array();
}

std::optional<int> load(const QString &module, const QStringList &arguments)
{
    bool ok = false;
    const QByteArray output = pactl(QStringList{QStringLiteral("load-module"), module} + arguments, &ok);
    bool number = false;
    const int index = output.trimmed().toInt(&number);
    // Both are needed: a clean exit, and output that is a number, the new module's index.
    if (!ok || !number)
        return std::nullopt;
    return index;
}

void unload(int module)
{
    pactl({QStringLiteral("unload-module"), QString::number(module)});
}

QList<int> sourceOutputsOfThisProcess()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QList<int> indices;
    for (const QJsonValue &value : list(QStringLiteral("source-outputs"))) {
        const QJsonObject output = value.toObject();
        // The process id is a string among the stream's properties, hence the comparison as text.
        if (output.value(QStringLiteral("properties")).toObject().value(QStringLiteral("application.process.id")).toString() == pid)
            indices.append(output.value(QStringLiteral("index")).toInt());
    }
    return indices;
}

double frequency(const std::vector<float> &samples, int sampleRate)
{
    if (samples.size() < 2)
        return 0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    // A sine crosses zero twice in each period: 880 crossings in 16000 samples at 16000 Hz are 880
    // / 2 / 1 s = 440 Hz. Zero counts as positive, so pure silence has no crossings and gives 0.
    return crossings / 2.0 / (double(samples.size()) / sampleRate);
}

} // namespace SoundServer
