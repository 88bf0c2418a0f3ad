// The files a test of the whole program pins in place of a model's built-in ones
// (WENDLOW_SPEECH_MANIFESTS) are outside input like any file. Pinned once per process, so this
// process pins a manifest for each model whose repository names no model folder of its own.
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SpeechModel.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class PinnedManifestsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_manifests;

    void pin(SpeechModel model, const QString &repository)
    {
        const QJsonObject file{{"name", "tokens.txt"}, {"size", 4}, {"sha256", QString(64, QLatin1Char('a'))}};
        const QJsonObject manifest{{"repository", repository},
                                   {"revision", "0123456789abcdef0123456789abcdef01234567"},
                                   {"files", QJsonArray{file}}};
        QFile out(m_manifests.filePath(model.rawValue() + QStringLiteral(".json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(manifest).toJson());
    }

private Q_SLOTS:
    void initTestCase()
    {
        pin(SpeechModel::parakeetV3, QStringLiteral("x/.."));
        pin(SpeechModel::parakeetV2, QStringLiteral("x/"));
        qputenv("WENDLOW_SPEECH_MANIFESTS", QFile::encodeName(m_manifests.path()));
        // Each refusal is logged with its reason, and without the folder's path (it lies in a
        // home folder).
        for (const char *model : {"parakeet-v3", "parakeet-v2"})
            QTest::ignoreMessage(QtWarningMsg,
                                 QStringLiteral("The files of %1 are not pinned by its manifest in "
                                                "WENDLOW_SPEECH_MANIFESTS: the repository is not owner/name of two "
                                                "plain names")
                                     .arg(QLatin1String(model))
                                     .toUtf8()
                                     .constData());
        SpeechModel(SpeechModel::parakeetV3).manifest();
    }

    // The model keeps its built-in files, and its folder and removal stay inside the models
    // folder, where "x/.." would have named the speech data folder and "x/" the models folder.
    void aRepositoryWithoutAFolderOfItsOwnPinsNothing_data()
    {
        QTest::addColumn<SpeechModel>("model");
        QTest::newRow("x/..: the speech data folder") << SpeechModel(SpeechModel::parakeetV3);
        QTest::newRow("x/: the models folder") << SpeechModel(SpeechModel::parakeetV2);
    }

    void aRepositoryWithoutAFolderOfItsOwnPinsNothing()
    {
        QFETCH(SpeechModel, model);
        QVERIFY(model.manifest().repository.startsWith(QLatin1String("csukuangfj/sherpa-onnx-nemo-parakeet-")));
        QCOMPARE(model.manifest().files.size(), 4);
        QVERIFY(ModelFolder::isStrictChild(SpeechModel::modelsFolder(), model.directory()));

        const QString otherModel = SpeechModel::modelsFolder() + QStringLiteral("/other-model/tokens.txt");
        const QString speechData = SpeechModel::modelsFolder() + QStringLiteral("/../settings.json");
        for (const QString &path : {otherModel, speechData}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        model.remove();
        QVERIFY(QFileInfo::exists(otherModel));
        QVERIFY(QFileInfo::exists(speechData));
    }
};

WENDLOW_TEST_MAIN(PinnedManifestsTest)
#include "tst_PinnedManifests.moc"
