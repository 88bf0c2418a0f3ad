// Reading a chosen settings file: how soon a path that is no regular file (an endless device, a
// FIFO without a writer) is refused, next to a real file of the largest allowed size; and the
// vocabulary of the largest file added to a store in one batch, with its one save (the whole
// import, through the Settings page's code, is bench_App_vocabulary).
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/VocabularyBatch.h"
#include "Store/WendlowSettingsFile.h"
#include "Store/WendlowStore.h"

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

// 5000 names into an empty memory store, each checked against the others, and saved once.
void BM_AddLargestVocabularyInOneBatch(benchmark::State &state)
{
    QStringList names;
    for (int i = 0; i < WendlowSettingsFile::maxEntries; ++i)
        names << QStringLiteral("Name number %1").arg(i);
    for (auto _ : state) {
        state.PauseTiming();
        auto container = WendlowStore::container(true);
        state.ResumeTiming();
        VocabularyBatch batch(container->mainContext());
        for (const QString &name : std::as_const(names))
            batch.addTerms(name);
        benchmark::DoNotOptimize(batch.save());
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_AddLargestVocabularyInOneBatch)->Unit(benchmark::kMillisecond)->Iterations(10);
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
