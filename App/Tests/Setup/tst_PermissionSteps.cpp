// The permissions and microphone steps on the test desktop's real accessibility bus and sound
// server: the rows follow the real readings, and the microphone list is the server's sources.
#include "CaptureKit/Microphones.h"
#include "DesktopTest.h"
#include "FakeSettingsProgram.h"
#include "InsertKit/AccessibilityAccess.h"
#include "Pactl.h"
#include "Pages/FileDropArea.h"
#include "Pages/Readiness.h"
#include "Pages/ReadinessCard.h"
#include "PrivateBus.h"
#include "PrivateSoundServer.h"
#include "Services/DesktopSettings.h"
#include "Services/Permissions.h"
#include "Services/WaylandSession.h"
#include "SessionVariables.h"
#include "Setup/MicrophoneStep.h"
#include "Setup/ModelProgress.h"
#include "Setup/PermissionRow.h"
#include "Setup/PermissionsStep.h"
#include "Setup/RowIcon.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupChoice.h"
#include "Store/Defaults.h"
#include "Surfaces/ElidedLabel.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <optional>

using Content = PermissionRow::Content;
using Access = Permissions::Microphone;
// Lets these types be columns of test data. The macro has to stand at global scope, so it comes
// before the unnamed namespace.
Q_DECLARE_METATYPE(Content)
Q_DECLARE_METATYPE(Access)

// Builds a control in a host widget that owns it.
using MakeControl = std::function<QAbstractButton *(QWidget *host)>;
Q_DECLARE_METATYPE(MakeControl)

namespace {

// Milliseconds, an upper limit for answers from the bus and the sound server; a wait ends as soon
// as its condition holds.
constexpr int longWait = 20000;

// The server's source names that are not monitors of an output.
QStringList inputNames()
{
    QStringList names;
    // The short list has one source per line with tabs between the fields, and field 1, counted
    // from 0, is the name. A line of "3", "wendlow_sine" and further fields gives "wendlow_sine".
    for (const QString &line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.section(QLatin1Char('\t'), 1, 1);
        if (!name.endsWith(QLatin1String(".monitor")))
            names.append(name);
    }
    return names;
}

// Keeps the order of microphoneRows(), so an index found in this list can be used there.
QStringList titles(const MicrophoneStep &step)
{
    QStringList result;
    for (SetupChoice *row : step.microphoneRows())
        result.append(row->titleLabel()->text());
    return result;
}

// Counts the system default's row along with the microphones, so 1 means a single choice in the
// whole step and 0 means none at all.
int selectedRows(const MicrophoneStep &step)
{
    int selected = step.systemDefaultRow()->isSelected() ? 1 : 0;
    for (SetupChoice *row : step.microphoneRows())
        selected += row->isSelected() ? 1 : 0;
    return selected;
}

} // namespace

// The tests go from fixed inputs, through static functions that build a row's content, to the real
// services: the accessibility bus is switched and the sound server is given new sources. Stored
// settings, the bus and the environment outlive a single test, so init() resets the stored ones
// and the tests that change the others put them back.
class TestPermissionSteps : public QObject
{
    Q_OBJECT

    // The microphones this test plugs in stay on a sound server of its own: on the desktop's
    // they would show in the lists of the tests running beside it.
    std::unique_ptr<PrivateSoundServer> m_sound;

private Q_SLOTS:
    // A skip here skips every test of the class. The sound server is started once and shared by
    // the tests, so a test that adds a source to it has to remove it again.
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        m_sound = std::make_unique<PrivateSoundServer>();
        QVERIFY(m_sound->isReady());
    }

    void init()
    {
        // Whether the prompt was shown before decides between the first-run and the "off" texts of
        // the accessibility row, so a value left by an earlier test would change what the next one
        // sees.
        Defaults::shared().remove(Permissions::promptShownKey);
        Microphones::setChosen(std::nullopt);
    }

    // First of all: nothing of this process has talked to the sound server yet, so the server
    // the readings look for is the one named here.
    void soundServerThatDoesNotAnswerGivesDeniedTexts()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/wendlow-no-sound-server");
        // A failed check returns from the function at once; the guard puts the address back on
        // that way out too, and the later tests need it.
        const auto restore = qScopeGuard([server] { qputenv("PULSE_SERVER", server); });
        Permissions permissions;
        PermissionsStep step(permissions);
        permissions.refresh();
        // refresh() does not have the answer ready when it returns, so the test waits for it while
        // events are handled.
        QTRY_COMPARE_WITH_TIMEOUT(permissions.microphone(), Access::denied, longWait);
        const Content shown = step.microphoneRow()->shown();
        QCOMPARE(shown.detail, PermissionsStep::soundServerOffText());
        QVERIFY(!shown.granted);
        // The step is never shown, so isVisible() would be false whatever the row did.
        // isVisibleTo() tells whether the label would show if the step did.
        QVERIFY(!step.microphoneRow()->grantedLabel()->isVisibleTo(&step));
        QCOMPARE(step.microphoneRow()->detailLabel()->text(), PermissionsStep::soundServerOffText());
    }

    // The setup window's buttons, readiness's and the Files page's main one are large controls:
    // the application's style gives them its large padding and height.
    void largeControlsSayTheirSize_data()
    {
        // The column holds a function, not a widget, because the rows are all set up before the
        // first of them runs. Each control is then built inside its own run.
        QTest::addColumn<MakeControl>("make");
        // The row's stream operator takes the type from its argument, which has to match the
        // column's. A bare lambda has a type of its own, hence the MakeControl around it.
        QTest::newRow("Allow of a permission row") << MakeControl([](QWidget *host) -> QAbstractButton * {
            return (new PermissionRow(host))->allowButton();
        });
        QTest::newRow("Back") << MakeControl([](QWidget *host) -> QAbstractButton * {
            return (new SetupButtons(host))->backButton();
        });
        QTest::newRow("Continue") << MakeControl([](QWidget *host) -> QAbstractButton * {
            return (new SetupButtons(host))->nextButton();
        });
        QTest::newRow("Cancel of the download") << MakeControl([](QWidget *host) -> QAbstractButton * {
            return (new ModelProgress(host))->cancelButton();
        });
        QTest::newRow("readiness's action") << MakeControl([](QWidget *host) -> QAbstractButton * {
            // Just the sound server is marked as not answering, so the card has something to offer
            // under "mic".
            Readiness::Inputs inputs;
            inputs.soundServerAnswers = false;
            return (new ReadinessCard(Readiness::make(inputs), {}, host))->actionButton(u"mic"_qs);
        });
        QTest::newRow("readiness's fix") << MakeControl([](QWidget *host) -> QAbstractButton * {
            // With the bus off and the prompt already shown, the card is asked for its fix button,
            // which is a different one from the action above.
            Readiness::Inputs inputs;
            inputs.busEnabled = false;
            inputs.promptShown = true;
            return (new ReadinessCard(Readiness::make(inputs), {}, host))->fixButton(u"ax"_qs);
        });
        QTest::newRow("Choose Files…") << MakeControl([](QWidget *host) -> QAbstractButton * {
            return (new FileDropArea(host))->chooseButton();
        });
    }

    void largeControlsSayTheirSize()
    {
        QFETCH(MakeControl, make);
        // Owns whatever the row's function builds and deletes it at the end of the run, so the
        // bare pointer below must not be kept. Nothing needs showing, as just a property is read.
        QWidget host;
        QAbstractButton *control = make(&host);
        QVERIFY(control);
        // A property that was never set reads as an empty string, so a control that does not state
        // its size fails here as well.
        QCOMPARE(control->property("controlSize").toString(), u"large"_qs);
    }

    // Refresh of the microphone list is a plain button whose text and icon are in the secondary
    // text colour, like the header beside it.
    void refreshIsPlainAndSecondary()
    {
        MicrophoneStep step;
        step.resize(560, 420);
        step.show();
        QVERIFY(QTest::qWaitForWindowExposed(&step));
        PlainButton *refresh = step.refreshButton();
        // Grabbed from the step and not from the button, so the picture has the window's
        // background behind the text and icon.
        const QImage shot = step.grab(refresh->geometry()).toImage();
        const QColor window = step.palette().color(QPalette::Window);
        // The secondary colour as it lands on the window (it may be translucent).
        const QColor placeholder = step.palette().color(QPalette::PlaceholderText);
        // Plain alpha blending of each channel. With an alpha of 0.5, a text channel of 0 over a
        // window channel of 1 gives 0 * 0.5 + 1 * 0.5 = 0.5.
        const double a = placeholder.alphaF();
        const QColor secondary = QColor::fromRgbF(float(placeholder.redF() * a + window.redF() * (1 - a)),
                                                  float(placeholder.greenF() * a + window.greenF() * (1 - a)),
                                                  float(placeholder.blueF() * a + window.blueF() * (1 - a)));
        // Starts as the background, at distance 0, and ends as the pixel furthest from it. On a
        // window of 240 in each channel, a stroke's core of 120 is 360 away and a softened edge of
        // 200 just 120, so the core is what gets compared.
        QRgb ink = window.rgb();
        const auto distance = [&window](QRgb pixel) {
            return std::abs(qRed(pixel) - window.red()) + std::abs(qGreen(pixel) - window.green())
                + std::abs(qBlue(pixel) - window.blue());
        };
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (distance(shot.pixel(x, y)) > distance(ink))
                    ink = shot.pixel(x, y);
        // Thin strokes are smoothed and may not reach the full colour, so each channel may be off
        // by 40: a secondary value of 120 accepts 80 to 160.
        QVERIFY2(std::abs(qRed(ink) - secondary.red()) <= 40 && std::abs(qGreen(ink) - secondary.green()) <= 40
                     && std::abs(qBlue(ink) - secondary.blue()) <= 40,
                 qPrintable(QColor(ink).name() + u" != "_qs + secondary.name()));
        // No fill of its own while the pointer is elsewhere.
        QCOMPARE(QColor(shot.pixel(0, 0)).name(), window.name());
        // Two opposite corners lie away from the text and icon, so a fill or frame drawn over the
        // whole button would show in them.
        QCOMPARE(QColor(shot.pixel(shot.width() - 1, shot.height() - 1)).name(), window.name());
    }

    // The content comes from static functions of plain values, so states that one desktop cannot
    // be in at the same time are all covered without touching it.
    void rows_data()
    {
        QTest::addColumn<Content>("shown");
        QTest::addColumn<Content>("expected");
        const QString mic = PermissionsStep::microphoneText();
        const QString allow = PermissionsStep::allowText();
        const QString settings = PermissionsStep::openSettingsText();
        const auto microphone = [](const QString &detail, bool granted, std::optional<QString> label) {
            return Content{u"mic"_qs, u"Microphone"_qs, detail, granted, label};
        };
        const auto accessibility = [](const QString &detail, bool granted, std::optional<QString> label) {
            return Content{u"accessibility"_qs, u"Accessibility"_qs, detail, granted, label};
        };
        QTest::newRow("microphone before the first reading")
            << PermissionsStep::microphone(Access::notAsked, false) << microphone(mic, false, allow);
        // The content keeps its Allow label when granted. Hiding the button is left to the row,
        // which allowTurnsTheRealBusOn checks on the accessibility one.
        QTest::newRow("microphone granted")
            << PermissionsStep::microphone(Access::granted, false) << microphone(mic, true, allow);
        QTest::newRow("no sound server, a settings program")
            << PermissionsStep::microphone(Access::denied, true)
            << microphone(PermissionsStep::soundServerOffText(), false, settings);
        // No label means no button: without a sound server or a settings program there is nothing
        // a press could do.
        QTest::newRow("no sound server, no settings program")
            << PermissionsStep::microphone(Access::denied, false)
            << microphone(PermissionsStep::soundServerOffText(), false, std::nullopt);
        const QString ax = PermissionsStep::accessibilityText();
        const QString effect = u" "_qs + Permissions::allowEffectText();
        // Read beside the row names, the five flags are: a reading has arrived, access is granted,
        // the session is X11, access was asked for before, and a settings program exists.
        QTest::newRow("accessibility never asked")
            << PermissionsStep::accessibility(true, false, true, false, true) << accessibility(ax + effect, false, allow);
        QTest::newRow("accessibility granted")
            << PermissionsStep::accessibility(true, true, true, true, true) << accessibility(ax, true, allow);
        QTest::newRow("asked once, a settings program")
            << PermissionsStep::accessibility(true, false, true, true, true)
            << accessibility(PermissionsStep::accessibilityOffText(), false, settings);
        // Differs from the row above in the last flag alone. With no program to open, the button
        // is Allow again, and the text says once more what allowing does.
        QTest::newRow("asked once, no settings program: Allow again")
            << PermissionsStep::accessibility(true, false, true, true, false)
            << accessibility(PermissionsStep::accessibilityOffAgainText() + effect, false, allow);
        QTest::newRow("no X11 session")
            << PermissionsStep::accessibility(true, false, false, false, true)
            << accessibility(PermissionsStep::needsX11Text(), false, std::nullopt);
        // The X11 flag is false here too, but so is the first one, so it means "not known yet".
        // The row has to read as on a first run instead of claiming that X11 is needed.
        QTest::newRow("not read yet: no X11 verdict")
            << PermissionsStep::accessibility(false, false, false, false, true) << accessibility(ax + effect, false, allow);
    }

    void rows()
    {
        QFETCH(Content, shown);
        QFETCH(Content, expected);
        // Compared field by field, so a failure names the field that differs.
        QCOMPARE(shown.symbol, expected.symbol);
        QCOMPARE(shown.title, expected.title);
        QCOMPARE(shown.detail, expected.detail);
        QCOMPARE(shown.granted, expected.granted);
        QCOMPARE(shown.allowLabel, expected.allowLabel);
        QVERIFY(!shown.showsSwitchPicture);
    }

    // Switched off elsewhere after the first request ("Allow Wendlow again"): with a settings
    // program the row says where to turn it on and its button opens the program there; without
    // one it offers the same Allow as the first run, which turns it on again.
    void allowTurnsTheRealBusOn_data()
    {
        QTest::addColumn<QString>("settingsProgram");
        QTest::newRow("no settings program: Allow again") << QString();
        QTest::newRow("a settings program: Open Settings") << u"gnome-control-center"_qs;
    }

    void allowTurnsTheRealBusOn()
    {
        QFETCH(QString, settingsProgram);
        std::optional<FakeSettingsProgram> settings;
        // The fake program lives in the optional until the function ends. The other row needs a
        // desktop without any such program, which a test cannot arrange, so it is skipped where
        // one is found.
        if (!settingsProgram.isEmpty()) {
            settings.emplace(settingsProgram);
            QVERIFY(settings->isReady());
        } else if (DesktopSettings::command(DesktopSettings::Page::accessibility)) {
            QSKIP("a desktop settings program is installed: Allow again is not offered");
        }
        // Switched off before Permissions exists, so its first reading already finds the bus off.
        QVERIFY(AccessibilityAccess::setBusEnabled(false));
        Permissions permissions;
        PermissionsStep step(permissions);
        step.show();
        permissions.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(permissions.hasReading(), longWait);
        QTRY_COMPARE_WITH_TIMEOUT(permissions.microphone(), Access::granted, longWait);
        QVERIFY(!permissions.accessibility());
        PermissionRow *row = step.accessibilityRow();
        QVERIFY(row->allowButton()->isVisible());
        // init() removed the mark that the prompt was shown, so this is a first request: the
        // button says Allow even in the row that has a settings program.
        QCOMPARE(row->allowButton()->text(), PermissionsStep::allowText());
        QVERIFY(step.microphoneRow()->grantedLabel()->isVisible());

        row->allowButton()->click();
        // The test does not call refresh() after the click; the permission has to follow from the
        // button alone.
        QTRY_VERIFY_WITH_TIMEOUT(permissions.accessibility(), longWait);
        // Asks the bus as well as Permissions, so a row that merely showed itself as granted would
        // not pass.
        QVERIFY(AccessibilityAccess::isBusEnabled());
        QVERIFY(row->shown().granted);
        QVERIFY(row->grantedLabel()->isVisible());
        QVERIFY(!row->allowButton()->isVisible());
        QVERIFY(row->isSelected());

        // The second half depends on the click above: the request has now been made once, so the
        // same switched-off bus leads to the "off" texts and not to the first-run ones.
        QVERIFY(AccessibilityAccess::setBusEnabled(false));
        permissions.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!permissions.accessibility(), longWait);
        if (settings) {
            // In this branch nothing turns the bus on again, as the button just opens a program.
            // The guard does it on every way out, so the later tests find it on.
            const auto restore = qScopeGuard([] { AccessibilityAccess::setBusEnabled(true); });
            QCOMPARE(row->detailLabel()->text(), PermissionsStep::accessibilityOffText());
            QVERIFY(row->allowButton()->isVisible());
            QCOMPARE(row->allowButton()->text(), PermissionsStep::openSettingsText());
            row->allowButton()->click();
            // The program is a process of its own, so the record of its start may come a little
            // after the click.
            QTRY_VERIFY(settings->lastStart());
            // The whole command is compared: the program's name, then the panel it is told to
            // open.
            QCOMPARE(*settings->lastStart(), (QStringList{settingsProgram, u"universal-access"_qs}));
            // Opening the settings must not switch the bus by itself; that is left to the user
            // there.
            QVERIFY(!AccessibilityAccess::isBusEnabled());
            return;
        }
        QCOMPARE(row->detailLabel()->text(),
                 PermissionsStep::accessibilityOffAgainText() + u" "_qs + Permissions::allowEffectText());
        QVERIFY(row->allowButton()->isVisible());
        QCOMPARE(row->allowButton()->text(), PermissionsStep::allowText());
        // The same button as on the first run, and it has to work a second time: the permission,
        // the bus and the label all follow again.
        row->allowButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(permissions.accessibility(), longWait);
        QVERIFY(AccessibilityAccess::isBusEnabled());
        QVERIFY(row->grantedLabel()->isVisible());
    }

    // In a Wayland session the step says, under the rows, that the hotkey and typing reach X11
    // programs only and what to do about it; in an X11 session it says nothing of the kind.
    void aWaylandSessionIsSaid_data() { SessionVariables::addRows(); }

    void aWaylandSessionIsSaid()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, wayland);
        // Made before the step and kept to the end of the function, so the step is built and read
        // under the row's session variables.
        const SessionVariables session(sessionType, waylandDisplay);
        // A fixed reading with everything granted, the same for all rows, so the session variables
        // alone decide whether the note shows.
        Permissions permissions([] { return Permissions::Reading{Access::granted, true, true}; });
        PermissionsStep step(permissions);
        step.show();
        QCOMPARE(step.sessionNote()->isVisibleTo(&step), wayland);
        // Checked in the X11 rows too: the note has its text there as well and is merely hidden.
        QCOMPARE(step.sessionNote()->text(), WaylandSession::explanation());
        // As plain text, nothing in the note can be taken for markup.
        QCOMPARE(step.sessionNote()->textFormat(), Qt::PlainText);
    }

    void listsTheServersMicrophones()
    {
        // Stored before the step is made, because the step is expected to open with this choice
        // already selected.
        Microphones::setChosen(u"wendlow_sine"_qs);
        MicrophoneStep step;
        const QStringList inputs = inputNames();
        QVERIFY(inputs.contains(u"wendlow_sine"_qs));
        // The equal count and the look-up of each id below work together: one catches a source
        // left out, the other a monitor or a stranger let in.
        QCOMPARE(step.microphones().size(), inputs.size());
        for (const Microphone &microphone : step.microphones())
            QVERIFY2(inputs.contains(microphone.id), qPrintable(microphone.id));
        QVERIFY(step.noMicrophoneLabel()->isHidden());
        // The default's row also names the source that is the default now. It shows the
        // description a user reads, while ids and stored choices use the source's name,
        // "wendlow_sine".
        QCOMPARE(step.systemDefaultRow()->detailLabel()->text(), MicrophoneStep::nowText(u"Sine source at 440 Hz"_qs));
        // The stored choice is selected, and only it.
        QCOMPARE(selectedRows(step), 1);
        const int sine = titles(step).indexOf(u"Sine source at 440 Hz"_qs);
        QVERIFY(sine >= 0);
        QVERIFY(step.microphoneRows().at(sine)->isSelected());
        QCOMPARE(step.microphoneRows().at(sine)->icon()->symbol(), u"checkmark"_qs);

        // Choosing the default stores no name at all, so the choice goes on following the server's
        // default and is not fixed to today's source.
        QTest::mouseClick(step.systemDefaultRow(), Qt::LeftButton);
        QCOMPARE(Microphones::chosen(), std::nullopt);
        QVERIFY(step.systemDefaultRow()->isSelected());
        QCOMPARE(selectedRows(step), 1);
    }

    void sourceLoadedWithPactlAppearsAfterRefresh()
    {
        MicrophoneStep step;
        step.show();
        const int before = step.microphoneRows().size();
        // The process id sets this run's source apart from those of other runs.
        const QString name = u"wendlow_setup_%1"_qs.arg(QCoreApplication::applicationPid());
        // load-module prints the new module's number, which is needed to unload it; an empty
        // answer means it was not loaded.
        QString module = pactl({u"load-module"_qs, u"module-null-source"_qs, u"source_name="_qs + name,
                                u"description=\"Desk Mic\""_qs});
        QVERIFY(!module.isEmpty());
        // Captures by reference, so it sees the number cleared further down and does not unload
        // the same module twice. If a check fails before that, it still removes the source from
        // the shared server.
        const auto unload = qScopeGuard([&] {
            if (!module.isEmpty())
                pactl({u"unload-module"_qs, module});
        });
        QCOMPARE(step.microphoneRows().size(), before); // only Refresh reads the list again
        step.refreshButton()->click();
        QCOMPARE(step.microphoneRows().size(), before + 1);
        const int index = titles(step).indexOf(u"Desk Mic"_qs);
        QVERIFY2(index >= 0, qPrintable(titles(step).join(u", "_qs)));

        QTest::mouseClick(step.microphoneRows().at(index), Qt::LeftButton);
        // What is stored is the source's name, not the "Desk Mic" on the row, so two devices with
        // the same description stay apart.
        QCOMPARE(Microphones::chosen(), std::optional(name));
        QVERIFY(step.microphoneRows().at(index)->isSelected());
        QVERIFY(!step.systemDefaultRow()->isSelected());

        pactl({u"unload-module"_qs, module});
        // Tells the guard that there is nothing left to unload.
        module.clear();
        // The vanished source leaves the list by the same button that brought the new one in.
        step.refreshButton()->click();
        QCOMPARE(step.microphoneRows().size(), before);
        // The stored microphone is gone: no row is selected, not even the default.
        QCOMPARE(Microphones::chosen(), std::optional(name));
        QCOMPARE(selectedRows(step), 0);
    }

    // A device names itself: its name shows as it reads, without hidden characters, and none of
    // its letters becomes a mnemonic of the row.
    void aMicrophonesNameIsShownAsItReads()
    {
        const QString name = u"wendlow_setup_amp_%1"_qs.arg(QCoreApplication::applicationPid());
        // The description holds a right-to-left override, its closing mark and a bell character
        // around "&Mic". These have to go, while the ampersand, which can be read, has to stay.
        QString module = pactl({u"load-module"_qs, u"module-null-source"_qs, u"source_name="_qs + name,
                                QString::fromUtf8("description=\u202E&Mic\u202C\x07")});
        QVERIFY(!module.isEmpty());
        const auto unload = qScopeGuard([&] { pactl({u"unload-module"_qs, module}); });
        MicrophoneStep step;
        step.show();
        // Finding the exact title is the check for the hidden characters: one left over would make
        // the strings differ and give -1.
        const int index = titles(step).indexOf(u"&Mic"_qs);
        QVERIFY2(index >= 0, qPrintable(titles(step).join(u", "_qs)));
        SetupChoice *row = step.microphoneRows().at(index);
        // Screen readers get the same name, with the ampersand neither dropped nor doubled.
        QCOMPARE(row->accessibleName(), u"&Mic"_qs);
        // A Qt button turns an ampersand in its text into a shortcut, here Alt+M. An empty
        // shortcut shows that the device's name did not make one.
        QVERIFY2(row->shortcut().isEmpty(), qPrintable(row->shortcut().toString()));
        // init() cleared the stored choice, so a newly found microphone must not select itself.
        QVERIFY(!row->isSelected());
    }
};

// The accessibility bus is switched off and on again on a bus of this test's own.
WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestPermissionSteps, QApplication)
#include "tst_PermissionSteps.moc"
