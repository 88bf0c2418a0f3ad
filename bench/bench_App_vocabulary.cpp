// Importing the largest settings files the format allows, and the Vocabulary page with the
// most names an import brings (run under scripts/desktop-session). Each import starts from an
// empty vocabulary in the real store file and ends with everything saved. Files, each within
// the limits of 1 000 000 bytes, 5000 entries and 2000 characters an entry:
//   names: 5000 hints of one name each;
//   split names: 516 hints of 240 comma-separated names (123 840 names, 5000 taken);
//   fixes: 5000 fixes of ten heard forms each.
// The page is opened on 5000 names with the store's records already in the context (a later
// opening) and in a fresh context (the first opening after launch). Goals: an import applied
// in 200 ms, the page drawn in 100 ms.
#include "Pages/WendlowVocabularyView.h"
#include "Settings/SettingsTransfer.h"
#include "SettingsFixture.h"
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/VocabularyBatch.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    SettingsFixture settings;
    std::unique_ptr<Cleanup> cleanup = settings.makeCleanup();
    QTemporaryDir folder;

    QString write(const QString &name, const QJsonObject &vocabulary)
    {
        const QByteArray bytes = QJsonDocument(QJsonObject{{"format", "wendlow-settings"}, {"version", 1},
                                                           {"vocabulary", vocabulary}})
                                     .toJson(QJsonDocument::Compact);
        const QString path = folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        if (bytes.size() > WendlowSettingsFile::maxFileBytes)
            qFatal("%s is larger than a settings file may be", qPrintable(name));
        return path;
    }

    void emptyVocabulary()
    {
        ModelContext &context = settings.context();
        for (NameTerm *term : context.fetch<NameTerm>().value_or(QList<NameTerm *>()))
            context.remove(term);
        for (ExactFix *fix : context.fetch<ExactFix>().value_or(QList<ExactFix *>()))
            context.remove(fix);
        context.save();
    }
};

std::unique_ptr<Fixture> made;

Fixture &fixture()
{
    if (!made)
        made = std::make_unique<Fixture>();
    return *made;
}

QString fileOf(int kind)
{
    static QHash<int, QString> paths;
    if (paths.contains(kind))
        return paths.value(kind);
    QJsonArray hints, fixes;
    if (kind == 0) {
        for (int i = 0; i < WendlowSettingsFile::maxEntries; ++i)
            hints.append(QStringLiteral("Name number %1").arg(i));
    } else if (kind == 1) {
        for (int h = 0; h < 516; ++h) {
            QStringList names;
            for (int n = 0; n < 240; ++n)
                names << QString::number(h * 240 + n, 36);
            hints.append(names.join(QLatin1Char(',')));
        }
    } else {
        for (int i = 0; i < WendlowSettingsFile::maxEntries; ++i) {
            QStringList heard;
            for (int v = 0; v < 10; ++v)
                heard << QString::number(i * 10 + v, 36);
            fixes.append(QJsonObject{{"heard", heard.join(QStringLiteral(", "))}, {"written", QStringLiteral("fix %1").arg(i)}});
        }
    }
    const QString path = fixture().write(QStringLiteral("file-%1.json").arg(kind), QJsonObject{{"hints", hints}, {"fixes", fixes}});
    paths.insert(kind, path);
    return path;
}

void BM_Import(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = fileOf(int(state.range(0)));
    const SettingsTransfer::Parts parts = f.settings.parts(*f.cleanup);
    for (auto _ : state) {
        state.PauseTiming();
        f.emptyVocabulary();
        state.ResumeTiming();
        benchmark::DoNotOptimize(SettingsTransfer::importFrom(path, parts));
    }
    state.SetLabel(state.range(0) == 0 ? "names" : state.range(0) == 1 ? "split names" : "fixes");
}
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

void fillNames()
{
    Fixture &f = fixture();
    f.emptyVocabulary();
    VocabularyBatch batch(f.settings.context());
    for (int i = 0; i < WendlowSettingsFile::maxEntries; ++i)
        batch.addTerms(QStringLiteral("Name number %1").arg(i));
    batch.save();
}

void open(benchmark::State &state, ModelContext &context)
{
    auto page = std::make_unique<WendlowVocabularyView>(context, *fixture().cleanup);
    page->resize(760, 620);
    page->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(page->grab());
    state.PauseTiming();
    page.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_OpenVocabularyPage(benchmark::State &state)
{
    fillNames();
    ModelContext &context = fixture().settings.context();
    for (auto _ : state)
        open(state, context);
}
BENCHMARK(BM_OpenVocabularyPage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenVocabularyPageFirstTime(benchmark::State &state)
{
    fillNames();
    std::unique_ptr<ModelContext> context;
    for (auto _ : state) {
        state.PauseTiming();
        context = fixture().settings.sessions().container().makeContext();
        state.ResumeTiming();
        open(state, *context);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenVocabularyPageFirstTime)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The cleanup manager of the fixture reads the tiny model of the sources.
    if (!qEnvironmentVariableIsSet("WENDLOW_SOURCE_DIR"))
        qputenv("WENDLOW_SOURCE_DIR", WENDLOW_SOURCE_DIR);
    TestEnvironment environment;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
