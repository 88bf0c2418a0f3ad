/*
 * Builds the tiny cleanup model once per process and gives the tests what they need around it: a
 * loader, a folder filled in different states, a loopback server that offers the files, and checks
 * on what a folder holds. The table and the file contents come from the same bytes, so sizes and
 * hashes agree wherever the files are written or served. A setup step that fails aborts the
 * process through qFatal, while onlyVerifiedFiles reports by warning and return value.
 */
#include "CleanupFixtures.h"

#include "LanguageModel/ChatTemplate.h"
#include "SpeechKit/ModelFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace CleanupFixtures {

namespace {

QString runtimeFixture()
{
    // Set for every test by CTest.
    return qEnvironmentVariable("WENDLOW_SOURCE_DIR") + QLatin1String("/Packages/WendlowCore/Tests/LanguageModel/data/tiny-qwen3");
}

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

Model makeTinyModel()
{
    Model model;
    model.table.repository = QStringLiteral("someone/tiny-qwen3");
    model.table.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // Tests address entries by position: 0 is the chat template, 1 the config, 3 the weights.
    // Reordering this list changes which file they damage, stall or expect to keep.
    const QStringList names{QStringLiteral("chat_template.jinja"), QStringLiteral("config.json"),
                            QStringLiteral("generation_config.json"), QStringLiteral("model.safetensors"),
                            QStringLiteral("model.safetensors.index.json"), QStringLiteral("tokenizer.json")};
    for (const QString &name : names) {
        QByteArray data = read(runtimeFixture() + QLatin1Char('/') + name);
        if (name == QLatin1String("config.json")) {
            QJsonObject config = QJsonDocument::fromJson(data).object();
            // The change comes before the size and hash are taken, so the table describes the
            // altered config and not the one on disk in the fixture folder.
            config.insert(QStringLiteral("max_position_embeddings"), 8192);
            data = QJsonDocument(config).toJson();
        }
        ModelFile file{name, data.size(), {}, {}};
        if (name == QLatin1String("model.safetensors") || name == QLatin1String("tokenizer.json"))
            file.sha256 = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        else
            file.gitBlob = ChatTemplate::gitBlobId(data);
        model.table.files.append(file);
        model.content.insert(name, data);
    }
    return model;
}

} // namespace

const Model &tinyModel()
{
    static const Model model = makeTinyModel();
    return model;
}

CleanupContainer::Loader tinyLoader()
{
    LanguageModelContainer::Options options;
    options.threads = 2;
    // Computed from the template's own bytes, so an edited fixture template is still accepted by
    // the loader.
    options.chatTemplateGitBlob = ChatTemplate::gitBlobId(tinyModel().content.value(QStringLiteral("chat_template.jinja")));
    return CleanupContainer::runtime(options);
}

void place(const QString &folder)
{
    QDir().mkpath(folder);
    for (auto it = tinyModel().content.begin(); it != tinyModel().content.end(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

void install(const QString &folder)
{
    place(folder);
    for (const ModelFile &file : tinyModel().table.files) {
        if (ModelFolder::recordVerified(folder, tinyModel().table, file) != 0)
            qFatal("cannot record %s", qPrintable(file.name));
    }
}

void overwriteUnseen(const QString &path, const QByteArray &data)
{
    // Read before the file is opened, because opening for writing truncates it and changes the
    // time. The flush must also precede setFileTime, or data still buffered would be written at
    // close and move the time again.
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()
        || !file.setFileTime(modified, QFileDevice::FileModificationTime))
        qFatal("cannot overwrite %s", qPrintable(path));
}

QString filePath(const ModelManifest &table, const QString &name)
{
    return QStringLiteral("/%1/resolve/%2/%3").arg(table.repository, table.revision, name);
}

void serveAll(LoopbackHttpServer &server, const Model &model)
{
    for (const ModelFile &f : model.table.files)
        server.serve(filePath(model.table, f.name), model.content.value(f.name));
}

CleanupModelFiles files(const QString &folder, const Model &model, const LoopbackHttpServer &server)
{
    ModelDownloadOptions options;
    // Twice the 30 seconds the tests wait, so a deliberately stalled transfer is still running
    // when a test cancels it.
    options.stallTimeoutMs = 60000;
    // Every address counts as reachable, which keeps the loopback downloads independent of the
    // machine's network state.
    options.isOffline = [](const QUrl &) { return false; };
    return CleanupModelFiles(folder, model.table, server.baseUrl(), options);
}

QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QDir(folder).relativeFilePath(it.next());
        // The path is relative to folder, so only a marker at the top level is left out.
        if (name != QLatin1String(ModelFolder::markerName))
            found.append(name);
    }
    found.sort();
    return found;
}

bool onlyVerifiedFiles(const QString &folder, const ModelManifest &table)
{
    // Files missing from the folder do not fail the check, and an empty or absent folder passes.
    // Tests that need a complete folder also compare the number of files or ask isDownloaded.
    for (const QString &name : filesBelow(folder)) {
        const ModelFile *file = table.file(name);
        if (!file) {
            qWarning("unexpected file %s", qPrintable(name));
            return false;
        }
        if (!CleanupModelFiles::matches(folder + QLatin1Char('/') + name, *file)) {
            qWarning("%s does not match its hash", qPrintable(name));
            return false;
        }
    }
    return true;
}

} // namespace CleanupFixtures
