// The speech model rows of Settings over the real session and the tiny models, downloaded from
// a loopback model library: download, cancel, a download cut short, use, remove, and the model
// in use with its files gone.
#include "Settings/DownloadProgress.h"
#include "Settings/SpeechModelRow.h"
#include "Settings/SpeechModelSection.h"
#include "Settings/SymbolLabel.h"
#include "SettingsFixture.h"
#include "Store/Defaults.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/Notice.h"
#include "Surfaces/NoticeView.h"
#include "Surfaces/Switch.h"
#include "TestEnvironment.h"
#include "TextKit/Fillers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using Look = SpeechModelRow::Look;
using Reading = SpeechModelRow::Reading;
// Qt Test keeps data columns as QVariant, so both types must be registered as metatypes at global
// scope before look_data and look can pass them.
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(Reading)

namespace {

// Milliseconds. The QTRY macros return as soon as their condition holds, so this caps a slow or
// stuck download and costs a passing run nothing.
constexpr int longWait = 30000;
const SpeechModel v3 = SpeechModel::parakeetV3;
const SpeechModel v2 = SpeechModel::parakeetV2;

// Builds an expected look. The enabled flag and the tip describe the Download button even when it
// is hidden, so a downloading row is written as lookOf(false, true, false, false, false), the last
// false being the disabled button.
Look lookOf(bool inUse, bool downloading, bool download, bool useAndRemove, bool enabled = true, const QString &tip = {},
            std::optional<QString> warning = {}, bool filesMissing = false)
{
    // The values are positional and several neighbours are bools, so a changed field order in Look
    // would still compile and quietly swap meanings here and in shown.
    return Look{inUse, downloading, download, useAndRemove, enabled, tip, warning, filesMissing};
}

// The model in use with its files gone: Download beside "Files missing", never "In use".
Look missingLook(bool enabled = true)
{
    return lookOf(false, false, true, false, enabled, {}, {}, true);
}

// The row's visible state in the same words as its look.
Look shown(SpeechModelRow *row)
{
    // isVisibleTo asks whether the label would show if the row did, so the answer doesn't depend
    // on the window being on screen. A hidden warning reads as nullopt even if its label still
    // holds text.
    const auto warning = row->warningLabel()->isVisibleTo(row) ? std::optional(row->warningLabel()->text()) : std::nullopt;
    return Look{row->inUseLabel()->isVisibleTo(row), row->progress()->isVisibleTo(row),
                row->downloadButton()->isVisibleTo(row), row->useButton()->isVisibleTo(row),
                row->downloadButton()->isEnabled(), row->downloadButton()->toolTip(), warning,
                row->filesMissingLabel()->isVisibleTo(row)};
}

} // namespace

// The look and caption tests call static functions with plain values. The others click real
// buttons and compare what the row then shows with what the session and the server report.
class TestSpeechModelRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> m_fixture;
    // Declared after the fixture so that it is also destroyed before it: the section works with
    // the fixture's downloads.
    std::unique_ptr<SpeechModelSection> m_section;

    SpeechModelRow *row(SpeechModel model) const { return m_section->row(model); }

private Q_SLOTS:
    void initTestCase()
    {
        Notice::setManualTicks(true);
    }

    void init()
    {
        // A test that clicks Use stores its choice, which would leak into the next one. Clearing
        // it before anything is built makes V3 the model in use again.
        Defaults::shared().remove(QLatin1String(SpeechModel::defaultsKey));
        m_fixture = std::make_unique<SettingsFixture>();
        // Together with the fixture this fixes the starting point the tests rely on: V3 on disk
        // and in use, V2 absent.
        m_fixture->sessions().uninstall(v2);
        SpeechModelFiles files;
        // Captures this, not the fixture, so it looks through m_fixture at the time of the call.
        // The fixture must be alive whenever the section asks.
        files.isDownloaded = [this](SpeechModel model) { return m_fixture->sessions().installed(model); };
        m_section = std::make_unique<SpeechModelSection>(m_fixture->session().downloads(), files);
        m_section->show();
    }

    void cleanup()
    {
        // The section goes first because its rows and its isDownloaded callback reach into the
        // fixture.
        m_section.reset();
        m_fixture.reset();
    }

    void look_data()
    {
        // The row's own model and the model in use are separate columns, so one table covers both
        // the row in use and its neighbour.
        QTest::addColumn<SpeechModel>("model");
        QTest::addColumn<SpeechModel>("inUse");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<Reading>("reading");
        QTest::addColumn<Look>("look");
        const QString wait = SpeechModelRow::setupDownloadingToolTip();
        const Reading idle;
        Reading v2Downloading;
        v2Downloading.downloading = v2;
        Reading setup;
        setup.setupDownloading = true;
        Reading v2Failed;
        v2Failed.failed = v2;
        // A copy of v2Failed, so the two readings differ in the problem alone: without one the row
        // falls back to the unknown message.
        Reading v2NoSpace = v2Failed;
        // The amounts just have to yield a message. The expected text is made from this same
        // problem, so its wording isn't pinned here.
        v2NoSpace.problem = DownloadProblem::makeNotEnoughSpace(1000000000, 200000000);
        const QString unknown = DownloadProblem::make(DownloadProblem::unknown).message("Download");
        QTest::newRow("in use and on disk") << v3 << v3 << true << idle << lookOf(true, false, false, false);
        QTest::newRow("in use with its files gone offers Download and says they are missing")
            << v3 << v3 << false << idle << missingLook();
        QTest::newRow("another model not on disk") << v2 << v3 << false << idle << lookOf(false, false, true, false);
        QTest::newRow("another model on disk") << v2 << v3 << true << idle << lookOf(false, false, false, true);
        // The row's own model is the one downloading, so progress replaces Download, and the
        // hidden button is expected to be disabled too.
        QTest::newRow("downloading shows its progress") << v2 << v3 << false << v2Downloading << lookOf(false, true, false, false, false);
        // V3 is missing while V2 downloads: Download stays visible but disabled, with an empty
        // tip. The setup case below differs in that its tip gives the reason.
        QTest::newRow("while one downloads, the other waits, without a tip")
            << v3 << v3 << false << v2Downloading << missingLook(false);
        QTest::newRow("while setup downloads, Download says why it waits")
            << v2 << v3 << false << setup << lookOf(false, false, true, false, false, wait);
        QTest::newRow("a failure without a problem reads as unknown")
            << v2 << v3 << false << v2Failed << lookOf(false, false, true, false, true, {}, unknown);
        QTest::newRow("a failure names its problem")
            << v2 << v3 << false << v2NoSpace << lookOf(false, false, true, false, true, {}, v2NoSpace.problem->message("Download"));
        // The reading still says V2 failed, but downloaded is true and wins: Use and Remove appear
        // and the warning is nullopt.
        QTest::newRow("the warning goes once the files are there") << v2 << v3 << true << v2Failed << lookOf(false, false, false, true);
        QTest::newRow("the warning is only under the failed model") << v3 << v3 << false << v2Failed << missingLook();
    }

    void look()
    {
        QFETCH(SpeechModel, model);
        QFETCH(SpeechModel, inUse);
        QFETCH(bool, downloaded);
        QFETCH(Reading, reading);
        QFETCH(Look, look);
        QCOMPARE(SpeechModelRow::look(model, inUse, downloaded, reading), look);
    }

    void caption_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nothing yet") << 0.0 << "0% · Estimating time left…";
        // In doubles 0.29 * 100 is 28.999999999999996, so plain truncation would show 28.
        QTest::newRow("0.29 is 29, not 28") << 0.29 << "29% · Estimating time left…";
        // Rounding would turn 99.9 into 100% while the download is still running.
        QTest::newRow("0.999 is cut, not rounded") << 0.999 << "99% · Estimating time left…";
        QTest::newRow("done") << 1.0 << "100% · Estimating time left…";
        // A fraction above one is held at 100%, so 1.5 doesn't read as 150%.
        QTest::newRow("beyond the ends") << 1.5 << "100% · Estimating time left…";
    }

    void caption()
    {
        QFETCH(double, fraction);
        QFETCH(QString, caption);
        QCOMPARE(DownloadProgress::captionText(fraction, QStringLiteral("Estimating time left…")), caption);
    }

    // Cancel leaves no files and no warning; the rows read the session only.
    void downloadThenCancel()
    {
        m_fixture->serveSpeechModel(v2);
        const QString largest = m_fixture->largestSpeechFile(v2);
        // Set after serveSpeechModel so that it takes over the largest file's path. The stalled
        // transfer keeps the download from finishing before Cancel is clicked.
        m_fixture->server().stallAfter(m_fixture->speechFilePath(v2, largest), m_fixture->speechFile(v2, largest), 16);
        QTest::mouseClick(row(v2)->downloadButton(), Qt::LeftButton);
        // Compared without waiting: the click itself must switch the row to its progress.
        QCOMPARE(shown(row(v2)), lookOf(false, true, false, false, false));
        QVERIFY(row(v2)->cancelButton()->isVisibleTo(row(v2)));
        QVERIFY(!row(v3)->downloadButton()->isVisibleTo(row(v3)));
        // Waits until the server has been asked for the stalled file, so Cancel meets a transfer
        // under way and not one still being prepared.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->server().requestCount(m_fixture->speechFilePath(v2, largest)) > 0, longWait);
        QVERIFY(row(v2)->progress()->caption()->text().contains(QStringLiteral("% · ")));

        QTest::mouseClick(row(v2)->cancelButton(), Qt::LeftButton);
        QCOMPARE(shown(row(v2)), lookOf(false, false, true, false));
        QVERIFY(!m_fixture->sessions().installed(v2));
    }

    void aDownloadCutShortSaysWhy()
    {
        m_fixture->serveSpeechModel(v2);
        const QString largest = m_fixture->largestSpeechFile(v2);
        m_fixture->server().cutAfter(m_fixture->speechFilePath(v2, largest), m_fixture->speechFile(v2, largest), 16);
        QTest::mouseClick(row(v2)->downloadButton(), Qt::LeftButton);
        // The downloading model is cleared on failure as well as on success, so this wait just
        // marks the end. The problem read next tells which it was.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->session().downloads().downloadingModel(), longWait);
        const auto problem = m_fixture->session().downloads().failedDownloadProblem();
        QVERIFY(problem);
        QCOMPARE(shown(row(v2)), lookOf(false, false, true, false, true, {}, problem->message(QStringLiteral("Download"))));
        QVERIFY(!row(v3)->warningLabel()->isVisibleTo(row(v3)));

        // The next Download clears the warning at once.
        m_fixture->serveSpeechModel(v2);
        // The full files are served again by now, so this attempt can succeed. The warning is
        // checked before any wait, while the download has yet to finish.
        QTest::mouseClick(row(v2)->downloadButton(), Qt::LeftButton);
        QVERIFY(!row(v2)->warningLabel()->isVisibleTo(row(v2)));
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->sessions().installed(v2), longWait);
    }

    // Copies placed by hand that fail their checks are removed before anything is fetched, and
    // the notice and the warning under the row name them, so the user knows what to fetch again.
    void aDamagedCopyPlacedByHandIsNamed()
    {
        m_fixture->serveSpeechModel(v2);
        const QString folder = m_fixture->sessions().folderOf(v2);
        QVERIFY(QDir().mkpath(folder));
        const QString damaged = m_fixture->largestSpeechFile(v2);
        for (const ModelFile &file : TinyModels::manifest(SessionFixture::tinyName(v2)).files) {
            QByteArray data = m_fixture->speechFile(v2, file.name);
            // Flips the lowest bit of the first byte, for example 0x50 to 0x51. The size stays
            // right, so checking the length alone would not notice the damage.
            if (file.name == damaged)
                data[0] = char(data.at(0) ^ 1);
            // The file object ends with each pass of the loop, which flushes and closes the copy
            // before Download is clicked.
            QFile copy(folder + QLatin1Char('/') + file.name);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            QCOMPARE(copy.write(data), data.size());
        }
        QTest::mouseClick(row(v2)->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->session().downloads().downloadingModel(), longWait);
        const QString named =
            u"“%1” didn’t match the expected file, so Wendlow removed it. Copy it in again from a good download, or click "
            u"Download to have Wendlow download it."_qs.arg(damaged);
        QCOMPARE(shown(row(v2)), lookOf(false, false, true, false, true, {}, named));
        QVERIFY(Notice::current());
        QCOMPARE(Notice::current()->message(), u"The speech model didn’t finish downloading. "_qs + named);
        QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + damaged));
        // The model is being served, so an empty request list shows that the first click ended at
        // the check and fetched nothing.
        QVERIFY(m_fixture->server().requests().isEmpty());

        // Download again fetches only the removed file.
        QTest::mouseClick(row(v2)->downloadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->sessions().installed(v2), longWait);
        // The whole list is compared, so a second request for an intact copy would fail here. This
        // works because the list was empty before the click.
        QCOMPARE(m_fixture->server().requests(), QStringList{m_fixture->speechFilePath(v2, damaged)});
    }

    void downloadUseAndRemove()
    {
        m_fixture->serveSpeechModel(v2);
        QTest::mouseClick(row(v2)->downloadButton(), Qt::LeftButton);
        // Waits for the row and not just for the files, since the next step clicks a button that
        // appears with this look.
        QTRY_COMPARE_WITH_TIMEOUT(shown(row(v2)), lookOf(false, false, false, true), longWait);
        QVERIFY(m_fixture->sessions().installed(v2));

        QTest::mouseClick(row(v2)->useButton(), Qt::LeftButton);
        QCOMPARE(SpeechModel::chosen(), v2);
        QCOMPARE(Defaults::shared().string(QLatin1String(SpeechModel::defaultsKey)), std::optional<QString>("parakeet-v2"));
        QCOMPARE(shown(row(v2)), lookOf(true, false, false, false));
        // V3 lost its place as the model in use but is still on disk, so its row now offers Use
        // and Remove.
        QCOMPARE(shown(row(v3)), lookOf(false, false, false, true));
        QCOMPARE(row(v3)->removeButton()->toolTip(), QStringLiteral("Delete Parakeet V3 from this computer to free about 670 MB"));

        // Dismissed, nothing goes; confirmed, the model goes and offers Download again.
        QTest::mouseClick(row(v3)->removeButton(), Qt::LeftButton);
        // The fixture records each question and answers with its confirm flag, which is still
        // unset here, so this first click counts as dismissed.
        QCOMPARE(m_fixture->asked.size(), 1);
        QCOMPARE(m_fixture->asked[0].title, QStringLiteral("Remove Parakeet V3?"));
        QCOMPARE(m_fixture->asked[0].message,
                 QStringLiteral("This deletes Parakeet V3 from this computer and frees about 670 MB. You can download it again any time."));
        QCOMPARE(m_fixture->asked[0].action, QStringLiteral("Remove"));
        // Gives a removal queued by mistake the chance to run, so that the check below would catch
        // it.
        QCoreApplication::processEvents();
        QVERIFY(m_fixture->sessions().installed(v3));
        m_fixture->confirm = true;
        QTest::mouseClick(row(v3)->removeButton(), Qt::LeftButton);
        // Removal may finish after the click returns, and the row may follow later still, so the
        // files and the look are waited for in turn.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->sessions().installed(v3), longWait);
        QTRY_COMPARE(shown(row(v3)), lookOf(false, false, true, false));
    }

    // A notice sends the user here when the model in use is gone: the row offers Download.
    void theModelInUseWithItsFilesGone()
    {
        m_fixture->sessions().uninstall(v3);
        // The files were removed through the session and not through the row, so the section is
        // told to read the state again.
        m_section->reload();
        QCOMPARE(shown(row(v3)), missingLook());
        QCOMPARE(row(v3)->filesMissingLabel()->text(), u"Files missing"_qs);
        m_fixture->serveSpeechModel(v3);
        QTest::mouseClick(row(v3)->downloadButton(), Qt::LeftButton);
        QCOMPARE(shown(row(v3)).downloading, true);
        // Nobody clicks Use: V3 stayed the chosen model while its files were gone, so the finished
        // download brings back the in-use look by itself.
        QTRY_COMPARE_WITH_TIMEOUT(shown(row(v3)), lookOf(true, false, false, false), longWait);
        QVERIFY(m_fixture->sessions().installed(v3));
    }

    void theFillerSwitchIsStored()
    {
        QVERIFY(m_section->fillerSwitch()->isChecked());
        m_section->fillerSwitch()->click();
        // Comparing with an optional false tells a stored "off" from a key that was never written,
        // which would be nullopt.
        QCOMPARE(Defaults::shared().boolValue(QLatin1String(Fillers::enabledKey)), std::optional(false));
        QCOMPARE(m_section->fillerSwitch()->accessibleName(), QStringLiteral("Remove um and uh"));
    }
};

// The section is made of widgets, which need a QApplication. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
WENDLOW_TEST_MAIN_WITH(TestSpeechModelRows, QApplication)
#include "tst_SpeechModelRows.moc"
