// The XDG rule for base folders (an absolute path, else ignored) and when there is no home
// folder to fall back on.
#include "TestEnvironment.h"
#include "Utils/HomeFolders.h"

#include <QProcessEnvironment>
#include <QTest>

namespace {

// Every variable named is set to its value; "-" leaves it unset.
QProcessEnvironment environmentOf(const QStringList &names, const QStringList &values)
{
    // Starts out empty, not as a copy of the process's environment, so the HOME of whoever runs
    // the tests has no effect on the rows.
    QProcessEnvironment environment;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // An empty value is inserted and so counts as set, which the rows rely on. A list that is
        // too short also gives empty values for its missing ends, not unset variables.
        if (values.value(i) != QLatin1String("-"))
            environment.insert(names[i], values.value(i));
    }
    return environment;
}

// The order is that of the values in the rows below, which are matched to these names by position;
// moving a name here changes the meaning of every row.
const QStringList variables{QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                            QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_CACHE_HOME")};

} // namespace

// All but one of the tests hand HomeFolders a value or an environment built for the row;
// processIgnoresRelativeBaseFolders alone changes the environment of the test process itself.
class TestHomeFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void baseFolderIsAnAbsolutePath_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("usableHome");
        QTest::addRow("an absolute path") << "/home/ada/.local/share" << true << true;
        QTest::addRow("an absolute path with a trailing slash") << "/home/ada/" << true << true;
        QTest::addRow("relative") << "data" << false << false;
        QTest::addRow("relative, from here") << "./data" << false << false;
        QTest::addRow("relative, climbing up") << "../data" << false << false;
        QTest::addRow("a tilde, which no shell expanded") << "~/.local/share" << false << false;
        QTest::addRow("empty") << "" << false << false;
        // The one difference between the two checks: the root folder is an absolute path and so
        // will do as a base folder, but not as a home.
        QTest::addRow("the root folder") << "/" << true << false;
        // The same folder in other spelling, so comparing the value with "/" as it stands would
        // not be enough.
        QTest::addRow("the root folder, spelled longer") << "//./" << true << false;
    }

    void baseFolderIsAnAbsolutePath()
    {
        QFETCH(QString, value);
        QFETCH(bool, usable);
        QFETCH(bool, usableHome);
        QCOMPARE(HomeFolders::isUsableBase(value), usable);
        QCOMPARE(HomeFolders::isUsableHome(value), usableHome);
    }

    void relativeBaseFoldersAreIgnored_data()
    {
        QTest::addColumn<QStringList>("values"); // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME
        QTest::addColumn<QStringList>("ignored");
        QTest::addRow("all absolute") << QStringList{"/home/ada", "/d", "/c", "/s", "/k"} << QStringList{};
        QTest::addRow("all unset") << QStringList{"/home/ada", "-", "-", "-", "-"} << QStringList{};
        QTest::addRow("a relative data home") << QStringList{"/home/ada", "data", "-", "-", "-"}
                                              << QStringList{"XDG_DATA_HOME"};
        QTest::addRow("a relative config home") << QStringList{"/home/ada", "/d", "./config", "/s", "/k"}
                                                << QStringList{"XDG_CONFIG_HOME"};
        // The empty XDG_STATE_HOME is reported as ignored, while variables left unset with "-" in
        // the rows above are not. The names are expected in the order of the list of variables.
        QTest::addRow("every one relative or empty") << QStringList{"/home/ada", "d", "c", "", "k"}
                                                     << QStringList{"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
    }

    void relativeBaseFoldersAreIgnored()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, ignored);
        QCOMPARE(HomeFolders::ignored(environmentOf(variables, values)), ignored);
    }

    // Leaves XDG_DATA_HOME unset for whatever runs later in this process.
    void processIgnoresRelativeBaseFolders()
    {
        // Read before applyToProcess, to show that only the relative variable is touched.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", "data");
        // Must come before the call that warns. It also demands the warning: the test fails if
        // this exact text is never logged.
        QTest::ignoreMessage(QtWarningMsg, "XDG_DATA_HOME is not an absolute path and is ignored");
        HomeFolders::applyToProcess();
        QVERIFY(!qEnvironmentVariableIsSet("XDG_DATA_HOME"));
        QCOMPARE(qgetenv("XDG_CONFIG_HOME"), config);
    }

    // A home is needed only as a fallback, so there is a complaint just when HOME is unusable and
    // at least one of the four base folders is not an absolute path. With a usable HOME, relative
    // base folders do no harm, as they fall back on it.
    void noHomeIsSaid_data()
    {
        QTest::addColumn<QStringList>("values"); // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_CACHE_HOME
        QTest::addColumn<QString>("why"); // empty: there is a home for every folder
        QTest::addRow("a home") << QStringList{"/home/ada", "-", "-", "-", "-"} << "";
        QTest::addRow("a home and relative base folders") << QStringList{"/home/ada", "d", "c", "s", "k"} << "";
        QTest::addRow("HOME unset") << QStringList{"-", "-", "-", "-", "-"} << "HOME is not set";
        QTest::addRow("HOME empty") << QStringList{"", "-", "-", "-", "-"} << "HOME is not set";
        QTest::addRow("HOME the root folder") << QStringList{"/", "-", "-", "-", "-"} << "HOME is the root folder “/”";
        QTest::addRow("HOME relative") << QStringList{"ada", "-", "-", "-", "-"} << "HOME is “ada”, which is not a full path";
        // Three absolute base folders are not enough: the relative "s" is ignored, so the state
        // folder would need HOME. The message names HOME, not the variable that was ignored.
        QTest::addRow("HOME unset, one base folder relative") << QStringList{"-", "/d", "/c", "s", "/k"} << "HOME is not set";
        QTest::addRow("HOME unset, one base folder unset") << QStringList{"-", "/d", "/c", "/s", "-"} << "HOME is not set";
        QTest::addRow("HOME unset, every base folder absolute") << QStringList{"-", "/d", "/c", "/s", "/k"} << "";
        // With all four base folders absolute nothing falls back on HOME, so even the root folder
        // passes here.
        QTest::addRow("HOME the root folder, every base folder absolute") << QStringList{"/", "/d", "/c", "/s", "/k"} << "";
    }

    void noHomeIsSaid()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, why);
        const QString text = HomeFolders::noHomeText(environmentOf(variables, values), QStringLiteral("wendlow"));
        // An empty reason means no message at all, so the sentence around it must not be expected
        // either.
        if (why.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        // The whole message is compared, with the program name in front and the line break at the
        // end; the rows give only the part in brackets, such as "HOME is not set". A change of
        // wording has to be made here too.
        QCOMPARE(text, QStringLiteral("wendlow: there is no home folder to keep your history and settings in (") + why
                           + QStringLiteral("). Set HOME to your home folder, then start Wendlow again.\n"));
    }
};

WENDLOW_TEST_MAIN(TestHomeFolders)
#include "tst_HomeFolders.moc"
