/*
 * Checks the typed settings object: values come back as the type they were set with, text that
 * doesn't fit the asked type reads as absent, and writes and removals are signalled and can be
 * seen through a second QSettings. The tests share the one Defaults::shared() object and nothing
 * clears it between them, so each test uses keys of its own.
 */
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

class TestDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void livesInTheConfigFolder()
    {
        QVERIFY(Defaults::shared().fileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
        QVERIFY(Defaults::shared().fileName().endsWith(QStringLiteral("com.pardu.wendlow/Wendlow.conf")));
    }

    void typedValuesRoundTrip()
    {
        Defaults &d = Defaults::shared();
        d.setBool(QStringLiteral("b"), true);
        d.setInteger(QStringLiteral("i"), -42);
        d.setNumber(QStringLiteral("n"), 0.1);
        d.setString(QStringLiteral("s"), QStringLiteral("parakeet-v3"));
        // The 250 milliseconds are there to show that a date keeps its fraction of a second.
        const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-15T03:04:05.250Z"), Qt::ISODateWithMs);
        d.setDate(QStringLiteral("d"), when);
        // The length is given because the first byte is zero, where a plain C string would end.
        d.setData(QStringLiteral("x"), QByteArray("\x00\x01{}", 4));

        QCOMPARE(d.boolValue(QStringLiteral("b")), std::optional<bool>(true));
        QCOMPARE(d.integer(QStringLiteral("i")), std::optional<qint64>(-42));
        QCOMPARE(d.number(QStringLiteral("n")), std::optional<double>(0.1));
        QCOMPARE(d.string(QStringLiteral("s")), std::optional<QString>(QStringLiteral("parakeet-v3")));
        QCOMPARE(d.date(QStringLiteral("d")), std::optional<QDateTime>(when));
        QCOMPARE(d.data(QStringLiteral("x")), std::optional<QByteArray>(QByteArray("\x00\x01{}", 4)));
    }

    void valuesOfAnotherTypeReadAsAbsent_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("word") << QStringLiteral("yes");
        QTest::addRow("padded number") << QStringLiteral(" 5");
        QTest::addRow("fraction") << QStringLiteral("1.5");
        QTest::addRow("empty") << QString();
    }

    void valuesOfAnotherTypeReadAsAbsent()
    {
        QFETCH(QString, stored);
        Defaults &d = Defaults::shared();
        d.setString(QStringLiteral("v"), stored);
        QVERIFY(!d.boolValue(QStringLiteral("v")));
        QVERIFY(!d.date(QStringLiteral("v")));
        QVERIFY(!d.data(QStringLiteral("v")));
        // "1.5" is a proper number, so only that row skips this check. It must still not read as
        // an integer, neither cut to 1 nor rounded to 2.
        if (stored != QStringLiteral("1.5"))
            QVERIFY(!d.number(QStringLiteral("v")));
        QVERIFY(!d.integer(QStringLiteral("v")));
    }

    void everyWriteIsSignalled()
    {
        Defaults &d = Defaults::shared();
        QSignalSpy spy(&d, &Defaults::changed);
        d.setBool(QStringLiteral("floatingButton"), false);
        d.remove(QStringLiteral("floatingButton"));
        // One signal for the write and one for the removal, each with the key as its argument.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("floatingButton"));
        QVERIFY(!d.contains(QStringLiteral("floatingButton")));
    }

    void writesReachTheFile()
    {
        Defaults::shared().setString(QStringLiteral("speechModel"), QStringLiteral("parakeet-v2"));
        // Opened by file name, apart from the shared object, and with no explicit sync in between:
        // the value must be visible right after the set.
        QSettings file(Defaults::shared().fileName(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("speechModel")).toString(), QStringLiteral("parakeet-v2"));
    }
};

WENDLOW_TEST_MAIN(TestDefaults)
#include "tst_Defaults.moc"
