// The desktop's settings program, found on PATH and started at the page asked for, with a fake
// program under each real one's name and nothing else on PATH; and no start without one.
#include "FakeSettingsProgram.h"
#include "Services/DesktopSettings.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Page = DesktopSettings::Page;
// Lets Page travel in a QVariant, which is how QTest stores the values of a data row.
Q_DECLARE_METATYPE(Page)

class TestDesktopSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each desktop names its pages differently, so the row pairs the page with the exact arguments
    // expected. An empty list means that the program opens without a page.
    void opensThePageInTheSettingsProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<Page>("page");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("GNOME, sound") << u"gnome-control-center"_qs << Page::sound << QStringList{u"sound"_qs};
        QTest::newRow("GNOME, accessibility")
            << u"gnome-control-center"_qs << Page::accessibility << QStringList{u"universal-access"_qs};
        QTest::newRow("KDE, sound") << u"systemsettings"_qs << Page::sound << QStringList{u"kcm_pulseaudio"_qs};
        QTest::newRow("KDE, accessibility") << u"systemsettings"_qs << Page::accessibility << QStringList{u"kcm_access"_qs};
        QTest::newRow("Xfce, accessibility: its main window") << u"xfce4-settings-manager"_qs << Page::accessibility
                                                               << QStringList{};
    }

    void opensThePageInTheSettingsProgram()
    {
        QFETCH(QString, program);
        QFETCH(Page, page);
        QFETCH(QStringList, arguments);
        // The fake stands alone on PATH, so a real settings program installed here cannot be found
        // in its place.
        const FakeSettingsProgram settings(program, FakeSettingsProgram::Path::alone);
        QVERIFY(settings.isReady());
        const auto command = DesktopSettings::command(page);
        QVERIFY(command);
        QCOMPARE(command->program, settings.program());
        QVERIFY(DesktopSettings::open(page));
        // The program runs as a process of its own and its start is recorded later, hence the
        // retry.
        QTRY_VERIFY(settings.lastStart());
        // The record begins with the program's name, as in "gnome-control-center", "sound".
        QCOMPARE(*settings.lastStart(), QStringList{program} + arguments);
    }

    void withoutASettingsProgramNothingIsStarted()
    {
        const QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(empty.path()));
        const bool found = DesktopSettings::command(Page::accessibility).has_value();
        const bool opened = DesktopSettings::open(Page::sound);
        // PATH is put back before the checks, because a failed QVERIFY returns at once and would
        // leave the empty folder as PATH for the rest of the run.
        qputenv("PATH", path);
        QVERIFY(!found);
        QVERIFY(!opened);
    }
};

WENDLOW_TEST_MAIN(TestDesktopSettings)
#include "tst_DesktopSettings.moc"
