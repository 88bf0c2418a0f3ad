// The AI cleanup section over real cleanup managers: the tiny language model downloaded from a
// loopback model library, on a computer that can run it and on one that cannot.
#include "Settings/CleanupAddOnSection.h"
#include "Settings/DownloadProgress.h"
#include "Settings/SymbolLabel.h"
#include "SettingsFixture.h"
#include "Store/Defaults.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/ExplainedRow.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using State = CleanupAddOnSection::State;
// Lets State be a column in the rows of state_data().
Q_DECLARE_METATYPE(State)

namespace {

// An upper limit in milliseconds; the waits return as soon as their condition holds.
constexpr int longWait = 30000;

} // namespace

// Each test gets a fixture of its own, builds a manager in the starting state it needs, and puts a
// section over it. The tests then click the section's real buttons and compare the list of visible
// controls, so a control that is wrongly left on screen fails them just as a missing one does.
class TestCleanupAddOnSection : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> m_fixture;
    std::unique_ptr<Cleanup> m_cleanup;
    // Declared last so that it is destroyed first: the section is built on *m_cleanup, which in
    // turn comes from the fixture.
    std::unique_ptr<CleanupAddOnSection> m_section;

    void build(SettingsFixture::CleanupState state)
    {
        // The old section has to go before the next line replaces the manager it was built on.
        m_section.reset();
        m_cleanup = m_fixture->makeCleanup(state);
        m_section = std::make_unique<CleanupAddOnSection>(*m_cleanup);
        m_section->show();
    }

    // Which of the row's controls are on screen, in reading order.
    QStringList controls() const
    {
        QStringList shown;
        const auto add = [&](QWidget *widget, const QString &name) {
            // Asks whether the widget would show once the section does, so the answer doesn't
            // depend on the window really being on screen.
            if (widget->isVisibleTo(m_section.get()))
                shown << name;
        };
        add(m_section->unavailableLabel(), "unavailable");
        add(m_section->errorLabel(), "error");
        add(m_section->row(), "row");
        add(m_section->inUseLabel(), "In use");
        // Buttons are listed by their own text, so the expected lists check the wording along with
        // the visibility.
        add(m_section->removeButton(), m_section->removeButton()->text());
        add(m_section->progress(), "progress");
        add(m_section->cancelButton(), m_section->cancelButton()->text());
        add(m_section->tryAgainButton(), m_section->tryAgainButton()->text());
        add(m_section->downloadButton(), m_section->downloadButton()->text());
        return shown;
    }

    // Reads the label's accessible name, not the text it displays.
    QString explanation() const { return m_section->row()->explanationLabel()->accessibleName(); }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<SettingsFixture>();
    }

    void cleanup()
    {
        // Takes things down in the reverse order of their making: section, manager, fixture.
        m_section.reset();
        m_cleanup.reset();
        m_fixture.reset();
    }

    void state_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<State>("state");
        // These rows fix which condition wins when several hold: being unavailable beats
        // downloaded files, and both a finished and a running download beat an earlier failure. An
        // error left from a previous try therefore can't hide the present state.
        QTest::newRow("cannot run, even with files") << true << true << false << false << State::unavailable;
        QTest::newRow("installed wins over an old error") << false << true << false << true << State::installed;
        QTest::newRow("downloading") << false << false << true << false << State::downloading;
        QTest::newRow("downloading again after a failure") << false << false << true << true << State::downloading;
        QTest::newRow("failed") << false << false << false << true << State::failed;
        QTest::newRow("not installed") << false << false << false << false << State::notInstalled;
    }

    void state()
    {
        QFETCH(bool, unavailable);
        QFETCH(bool, downloaded);
        QFETCH(bool, downloading);
        QFETCH(bool, failed);
        QFETCH(State, state);
        QCOMPARE(CleanupAddOnSection::state(unavailable, downloaded, downloading, failed), state);
    }

    void aComputerThatCannotRunIt()
    {
        build(SettingsFixture::CleanupState::unavailable);
        QCOMPARE(m_section->shownState(), State::unavailable);
        // The explained row goes too; the message stands alone, with no button that could start a
        // download.
        QCOMPARE(controls(), QStringList{"unavailable"});
        QCOMPARE(m_section->unavailableLabel()->text(),
                 QStringLiteral("Not available on this computer. It needs at least 16 GB of memory, and this computer has less."));
    }

    // Not installed, downloading, cancelled, failed, tried again, installed, removed.
    void theStatesOfADownload()
    {
        build(SettingsFixture::CleanupState::notInstalled);
        QCOMPARE(controls(), (QStringList{"row", "Download (2.3 GB)"}));
        QCOMPARE(explanation(), CleanupAddOnSection::explanation(State::notInstalled));

        m_fixture->serveCleanupModel();
        // Holding the weights back after 4096 bytes keeps the download unfinished while the
        // progress and Cancel are looked at. Served whole, the tiny model could be installed
        // before these checks run.
        m_fixture->server().stallAfter(m_fixture->cleanupWeightsPath(), m_fixture->cleanupWeights(), 4096);
        QTest::mouseClick(m_section->downloadButton(), Qt::LeftButton);
        // Checked without a wait: the click itself has to switch the controls, before any answer
        // from the server.
        QCOMPARE(controls(), (QStringList{"row", "progress", "Cancel"}));
        QCOMPARE(explanation(), QStringLiteral("Keep dictating while you wait. AI cleanup starts working by itself when the download finishes."));
        // Waits for the first bytes, so that the caption is compared for a download that has
        // moved.
        QTRY_VERIFY_WITH_TIMEOUT(m_cleanup->downloadProgress() > 0, longWait);
        QCOMPARE(m_section->progress()->caption()->text(),
                 DownloadProgress::captionText(m_cleanup->downloadProgress(), m_cleanup->timeLeft()));

        QTest::mouseClick(m_section->cancelButton(), Qt::LeftButton);
        QCOMPARE(controls(), (QStringList{"row", "Download (2.3 GB)"}));

        // This time the transfer breaks off after 4096 bytes instead of pausing, which makes the
        // download fail by itself.
        m_fixture->server().cutAfter(m_fixture->cleanupWeightsPath(), m_fixture->cleanupWeights(), 4096);
        QTest::mouseClick(m_section->downloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_section->shownState(), State::failed, longWait);
        QCOMPARE(controls(), (QStringList{"error", "row", "Try Again"}));
        QCOMPARE(m_section->errorLabel()->text(), m_cleanup->downloadError());
        // The message tells the user what to click, so it has to use the words on the button shown
        // below it.
        QVERIFY(m_section->errorLabel()->text().contains(QStringLiteral("Try Again")));

        // Starting again clears the error at once.
        m_fixture->serveCleanupModel();
        QTest::mouseClick(m_section->tryAgainButton(), Qt::LeftButton);
        QVERIFY(!m_section->errorLabel()->isVisibleTo(m_section.get()));
        QTRY_COMPARE_WITH_TIMEOUT(m_section->shownState(), State::installed, longWait);
        QCOMPARE(controls(), (QStringList{"row", "In use", "Remove…"}));
        QVERIFY(explanation().startsWith(QStringLiteral("Installed on this computer (2.3 GB) and cleaning every dictation.")));

        QTest::mouseClick(m_section->removeButton(), Qt::LeftButton);
        // The fixture records each question and answers no until confirm is set, so this first
        // click must ask once and remove nothing.
        QCOMPARE(m_fixture->asked.size(), 1);
        QCOMPARE(m_fixture->asked[0].title, QStringLiteral("Remove AI cleanup?"));
        QCOMPARE(m_fixture->asked[0].action, QStringLiteral("Remove"));
        // Gives a removal that was queued in spite of the refusal the chance to run before the
        // state is compared.
        QCoreApplication::processEvents();
        QCOMPARE(m_section->shownState(), State::installed);
        m_fixture->confirm = true;
        QTest::mouseClick(m_section->removeButton(), Qt::LeftButton);
        // Removal is not finished when the click returns, so the state is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m_section->shownState(), State::notInstalled, longWait);
        QCOMPARE(controls(), (QStringList{"row", "Download (2.3 GB)"}));
    }

    // A damaged copy of the weights placed by hand is checked at the next launch: the section
    // names the file it removed and offers Try Again.
    void aDamagedCopyPlacedByHandIsNamed()
    {
        build(SettingsFixture::CleanupState::notInstalled);
        QByteArray weights = m_fixture->cleanupWeights();
        // Flips the lowest bit of one byte: 0x20 would become 0x21. The size stays right, so the
        // damage can be found only by checking the content.
        weights[100] = char(weights.at(100) ^ 1);
        const QString copy = m_cleanup->files().folder() + u"/model.safetensors"_qs;
        // Nothing has been downloaded in this test, so the folder may not exist yet.
        QVERIFY(QDir().mkpath(m_cleanup->files().folder()));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(weights), weights.size());
        // Closing writes out what QFile still buffers; the check that follows has to see the full
        // length.
        file.close();

        // Stands in for the next launch: the manager was made before the file was there, so it has
        // to be told to look again.
        m_cleanup->resumeIfNeeded();
        QTRY_COMPARE_WITH_TIMEOUT(m_section->shownState(), State::failed, longWait);
        QCOMPARE(controls(), (QStringList{"error", "row", "Try Again"}));
        QCOMPARE(m_section->errorLabel()->text(), u"“model.safetensors” didn’t match the expected file, so Wendlow "
                                                  u"removed it. Copy it in again from a good download, or click Try Again "
                                                  u"to have Wendlow download it."_qs);
        // The damaged file itself has to be gone, not merely reported.
        QVERIFY(!QFileInfo::exists(copy));
    }

    void anInstalledModelShowsInstalled()
    {
        build(SettingsFixture::CleanupState::installed);
        QCOMPARE(controls(), (QStringList{"row", "In use", "Remove…"}));
        QCOMPARE(m_section->removeButton()->toolTip(),
                 QStringLiteral("Turn AI cleanup off and delete it from this computer to free 2.3 GB"));
    }
};

WENDLOW_TEST_MAIN_WITH(TestCleanupAddOnSection, QApplication)
#include "tst_CleanupAddOnSection.moc"
