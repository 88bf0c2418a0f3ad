// Reading a chosen settings file: how soon a path that is no regular file (an endless device, a
// FIFO without a writer) is refused, next to a real file of the largest allowed size.
#include "WendlowSettingsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

void readPath(benchmark::State &state, const QString &path)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WendlowSettingsFile::readFile(path));
}

void BM_RefuseDevZero(benchmark::State &state)
{
    readPath(state, QStringLiteral("/dev/zero"));
}

void BM_RefuseFifo(benchmark::State &state)
{
    static const QString path = [] {
        const QString p = folder().filePath(QStringLiteral("fifo"));
        ::mkfifo(QFile::encodeName(p).constData(), 0600);
        return p;
    }();
    readPath(state, path);
}

// A file of nearly a megabyte: 5000 names of about 190 characters.
void BM_ReadLargestFile(benchmark::State &state)
{
    static const QString path = [] {
        QJsonArray hints;
        for (int i = 0; i < WendlowSettingsFile::maxEntries; ++i)
            hints.append(QString::number(i) + QString(190, QLatin1Char('n')));
        const QByteArray bytes = QJsonDocument(QJsonObject{{"format", "wendlow-settings"},
                                                           {"version", 1},
                                                           {"vocabulary", QJsonObject{{"hints", hints}}}})
                                     .toJson(QJsonDocument::Compact);
        const QString p = folder().filePath(QStringLiteral("large.wendlow.json"));
        QFile file(p);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return p;
    }();
    readPath(state, path);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

} // namespace

BENCHMARK(BM_RefuseDevZero)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseFifo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLargestFile)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
