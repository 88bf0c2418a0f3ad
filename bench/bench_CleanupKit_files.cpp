// Checking a downloaded file by its hash: the real weights file is 2263022417 bytes, so this is
// what a finished download of the cleanup model and verifyInstalled spend per byte.
#include "CleanupKit/CleanupModelFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 64 MiB, a whole number of the 1 MiB chunks written below (64 of them), so the file ends at
// exactly this size and the size put in each ModelFile agrees with it.
constexpr qint64 fileSize = 64 * 1024 * 1024;

const QString &testFile()
{
    // Both statics are built on the first call and shared by the two benchmarks. The folder must
    // outlive every use of the path, and is removed when the program exits.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("weights"));
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes in every run.
        QRandomGenerator random(7);
        for (qint64 done = 0; done < fileSize; done += chunk.size()) {
            // fillRange counts 32-bit words, not bytes: 1048576 / 4 = 262144 words fill one chunk.
            random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
        }
        return p;
    }();
    return path;
}

void hashCheck(benchmark::State &state, ModelFile file)
{
    // Fetched ahead of the loop, so that writing the file is not timed.
    const QString &path = testFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(CleanupModelFiles::matches(path, file));
    state.SetBytesProcessed(state.iterations() * fileSize);
}

void BM_MatchesSha256(benchmark::State &state)
{
    hashCheck(state, ModelFile{QStringLiteral("weights"), fileSize, QByteArray(64, '0'), {}});
}

void BM_MatchesGitBlob(benchmark::State &state)
{
    hashCheck(state, ModelFile{QStringLiteral("weights"), fileSize, {}, QByteArray(40, '0')});
}

} // namespace

BENCHMARK(BM_MatchesSha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchesGitBlob)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
