/*
 * Checks how a speech model is chosen, described, located, marked as downloaded and removed. The
 * tests share state that outlives each of them, namely the stored choice in Defaults::shared() and
 * the folders under SpeechModel::modelsFolder(). Qt Test runs the slots in the order they are
 * declared, so a test that puts a model or a link there takes it away again before the next one
 * starts. fakeDownload() stands in for the network, and the path rules are tested on plain strings
 * that need no disk.
 */
#include "SmallVolume.h"
#include "SpeechKit/ModelDownload.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SpeechModel.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QStandardPaths>

#include <cerrno>
#include <QTemporaryDir>
#include <QTest>

class SpeechModelTest : public QObject
{
    Q_OBJECT

private:
    // Sparse files of the pinned sizes and a marker: what a finished download leaves.
    static void fakeDownload(SpeechModel model)
    {
        const QString folder = model.directory();
        QDir().mkpath(folder);
        // resize() sets the length without writing data, so hundreds of megabytes take next to no
        // space where the file system keeps sparse files. The content is zeros and does not match
        // the pinned hashes, so a model that counts as downloaded after this was not judged by its
        // content.
        for (const ModelFile &f : model.manifest().files) {
            QFile file(folder + QLatin1Char('/') + f.name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(f.size));
        }
        // The marker comes last, as it vouches for the files before it. writeMarker() answers 0 on
        // success and an errno value on failure.
        QCOMPARE(ModelFolder::writeMarker(folder, model.manifest()), 0);
    }

private Q_SLOTS:
    void chosenReadsTheStoredChoice_data()
    {
        // The optional keeps a key that is absent apart from a key stored without text. Both must
        // give V3.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<SpeechModel>("chosen");
        QTest::newRow("absent") << std::optional<QString>() << SpeechModel(SpeechModel::parakeetV3);
        QTest::newRow("empty") << std::optional<QString>(QString()) << SpeechModel(SpeechModel::parakeetV3);
        QTest::newRow("parakeet-v2") << std::optional<QString>("parakeet-v2") << SpeechModel(SpeechModel::parakeetV2);
        // The comparison is case-sensitive, so this value counts as unknown and gives V3. A
        // lenient comparison would give V2 and fail the row.
        QTest::newRow("other case") << std::optional<QString>("Parakeet-V2") << SpeechModel(SpeechModel::parakeetV3);
        QTest::newRow("parakeet-v3") << std::optional<QString>("parakeet-v3") << SpeechModel(SpeechModel::parakeetV3);
        QTest::newRow("unknown model") << std::optional<QString>("whisper") << SpeechModel(SpeechModel::parakeetV3);
    }

    void chosenReadsTheStoredChoice()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(SpeechModel, chosen);
        const QString key = QLatin1String(SpeechModel::defaultsKey);
        // The stored value survives from one row to the next, so the absent row has to remove the
        // key and not merely leave it alone.
        if (stored)
            Defaults::shared().setString(key, *stored);
        else
            Defaults::shared().remove(key);
        QCOMPARE(SpeechModel::chosen(), chosen);
    }

    void chosenStoresTheRawValue()
    {
        // V2 goes first because V3 is also the answer for a missing value: only reading V2 back
        // proves that the choice was stored.
        SpeechModel::setChosen(SpeechModel::parakeetV2);
        QCOMPARE(Defaults::shared().string(QLatin1String(SpeechModel::defaultsKey)), QStringLiteral("parakeet-v2"));
        QCOMPARE(SpeechModel::chosen(), SpeechModel(SpeechModel::parakeetV2));
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        QCOMPARE(Defaults::shared().string(QLatin1String(SpeechModel::defaultsKey)), QStringLiteral("parakeet-v3"));
    }

    void facts()
    {
        // The comparison covers the order too, with V3 before V2.
        QCOMPARE(SpeechModel::allCases(), (QList<SpeechModel>{SpeechModel::parakeetV3, SpeechModel::parakeetV2}));
        QCOMPARE(SpeechModel::standard(), SpeechModel(SpeechModel::parakeetV3));
        QCOMPARE(SpeechModel(SpeechModel::parakeetV3).displayName(), QStringLiteral("Parakeet V3"));
        QCOMPARE(SpeechModel(SpeechModel::parakeetV2).displayName(), QStringLiteral("Parakeet V2"));
        // The size of what is downloaded: 670 576 784 and 661 288 526 bytes.
        QCOMPARE(SpeechModel(SpeechModel::parakeetV3).sizeDescription(), QStringLiteral("670 MB"));
        QCOMPARE(SpeechModel(SpeechModel::parakeetV2).sizeDescription(), QStringLiteral("660 MB"));
        // Each raw value must lead back to its own model, and each folder must lie strictly below
        // the models folder, which is what makes removing it harmless to its neighbours.
        for (SpeechModel model : SpeechModel::allCases()) {
            QCOMPARE(SpeechModel::fromRawValue(model.rawValue()), model);
            QVERIFY(ModelFolder::isStrictChild(SpeechModel::modelsFolder(), model.directory()));
            QCOMPARE(model.directory(), model.directory());
            QCOMPARE(model.manifest().files.size(), 4);
        }
        // Unlike chosen(), fromRawValue() has no fallback: text in another case gives no model at
        // all.
        QCOMPARE(SpeechModel::fromRawValue(QStringLiteral("Parakeet-V3")), std::nullopt);
        QVERIFY(SpeechModel(SpeechModel::parakeetV3).directory() != SpeechModel(SpeechModel::parakeetV2).directory());
        // Outside the data folder, under this user's XDG data folder.
        QVERIFY(SpeechModel::modelsFolder().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')));
        // The total is the sum of the sizes in the manifest, and the "670 MB" above is this number
        // rounded.
        QCOMPARE(SpeechModel(SpeechModel::parakeetV3).manifest().totalBytes(), qint64(670576784));
    }

    void megabytesRoundToTheNearestTen_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Parakeet V3's pinned files") << qint64(670576784) << u"670 MB"_qs;
        QTest::newRow("Parakeet V2's pinned files") << qint64(661288526) << u"660 MB"_qs;
        // A megabyte is 1 000 000 bytes here, and the last digit is rounded away: 664 999 999
        // bytes are 66.4999999 tens of megabytes and give 66, so 660, while 665 000 000 are
        // exactly 66.5 and go up to 67, so 670.
        QTest::newRow("just under half-way") << qint64(664999999) << u"660 MB"_qs;
        QTest::newRow("half-way rounds up") << qint64(665000000) << u"670 MB"_qs;
        QTest::newRow("nothing") << qint64(0) << u"0 MB"_qs;
    }

    void megabytesRoundToTheNearestTen()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SpeechModel::megabytes(bytes), text);
    }

    void downloadedAndRemoved()
    {
        const SpeechModel v3 = SpeechModel::parakeetV3;
        const SpeechModel v2 = SpeechModel::parakeetV2;
        // Holds only if no earlier test left V3 in the shared models folder.
        QVERIFY(!v3.isDownloaded());
        v3.remove(); // never downloaded: nothing happens
        fakeDownload(v3);
        fakeDownload(v2);
        QVERIFY(v3.isDownloaded());
        // An empty staging folder stands for a download that was broken off. remove() must clear
        // it along with the finished folder.
        QDir().mkpath(ModelDownload::stagingFolder(v3.directory()));

        v3.remove();
        QVERIFY(!v3.isDownloaded());
        QVERIFY(!QFileInfo::exists(v3.directory()));
        QVERIFY(!QFileInfo::exists(ModelDownload::stagingFolder(v3.directory())));
        // Only V3 and its staging folder may go: the other model and the models folder itself
        // stay.
        QVERIFY(v2.isDownloaded());
        QVERIFY(QFileInfo(SpeechModel::modelsFolder()).isDir());
        v2.remove();
    }

    void removeStaysInsideTheModelsFolder()
    {
        // A model folder that is a link to somewhere else is not followed.
        QTemporaryDir elsewhere;
        // If remove() followed the link and emptied its target, this file would be lost.
        QFile keep(elsewhere.filePath(QStringLiteral("keep.txt")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        const SpeechModel v3 = SpeechModel::parakeetV3;
        // QFile::link() creates no parent folders, so the models folder has to exist first.
        QDir().mkpath(SpeechModel::modelsFolder());
        QVERIFY(QFile::link(elsewhere.path(), v3.directory()));
        v3.remove();
        QVERIFY(QFileInfo::exists(keep.fileName()));
        // Removing a link this way deletes the link and not its target. If remove() has already
        // taken the link, the call fails without effect, and either way later tests find the name
        // free.
        QFile::remove(v3.directory());
    }

    void strictChild_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("child");
        QTest::newRow("child") << "/a/models" << "/a/models/x" << true;
        QTest::newRow("grandchild") << "/a/models" << "/a/models/x/y" << true;
        QTest::newRow("itself") << "/a/models" << "/a/models" << false;
        // The trailing slash here and the dot in the next row both name the parent itself, which
        // is no child of its own.
        QTest::newRow("itself with slash") << "/a/models" << "/a/models/" << false;
        QTest::newRow("dot") << "/a/models" << "/a/models/." << false;
        // The text begins with the parent's path, yet it resolves to /a/b: x, back to /a/models,
        // back to /a, then b. Comparing the raw text would accept it.
        QTest::newRow("climbs out") << "/a/models" << "/a/models/x/../../b" << false;
        // The parent's path is a prefix of this one as text, so the comparison has to end at a
        // slash.
        QTest::newRow("sibling with the same prefix") << "/a/models" << "/a/models-old/x" << false;
        QTest::newRow("parent") << "/a/models" << "/a" << false;
        QTest::newRow("empty") << "/a/models" << "" << false;
    }

    void strictChild()
    {
        QFETCH(QString, parent);
        QFETCH(QString, path);
        QFETCH(bool, child);
        QCOMPARE(ModelFolder::isStrictChild(parent, path), child);
    }

    // A marker that cannot be written on a full disk says so, and the one before stays whole.
    void markerOnAFullDisk()
    {
        SmallVolume volume;
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const SpeechModel model(SpeechModel::parakeetV3);
        // The first write must succeed while there is still room, so that there is an old marker
        // to lose.
        QCOMPARE(ModelFolder::writeMarker(volume.path(), model.manifest()), 0);
        QFile marker(volume.path() + QLatin1Char('/') + QLatin1String(ModelFolder::markerName));
        QVERIFY(marker.open(QIODevice::ReadOnly));
        const QByteArray before = marker.readAll();
        // Closed so that the later open() reads whatever file then bears the name, from its start.
        marker.close();
        QVERIFY(!before.isEmpty());
        QVERIFY(volume.fill());

        // The cause comes back as the errno value itself, so a caller can tell a full disk from
        // other failures.
        QCOMPARE(ModelFolder::writeMarker(volume.path(), model.manifest()), ENOSPC);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), before);
    }
};

WENDLOW_TEST_MAIN(SpeechModelTest)
#include "tst_SpeechModel.moc"
