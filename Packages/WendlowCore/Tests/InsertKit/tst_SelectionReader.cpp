// The clipboard of another program read as the snapshot reads it, from an owner that logs what
// it is asked: exactly the targets it offers, each once, nothing read beyond the X server's
// reply. Built twice: as is, and with the address and undefined-behaviour sanitizers.
#include "InsertKit/X11SelectionReader.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

class SelectionReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
    }

    void readsExactlyWhatTheOwnerOffers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("targets");
        const QStringList text{u"UTF8_STRING"_qs, u"text/plain;charset=utf-8"_qs, u"STRING"_qs};
        QTest::newRow("text: 4 targets") << QStringList{u"plain words"_qs} << text;
        QTest::newRow("text and HTML: 5 targets")
            << QStringList{u"plain words"_qs, u"<b>plain</b> words"_qs} << (text + QStringList{u"text/html"_qs});
    }

    void readsExactlyWhatTheOwnerOffers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, targets);
        QProcess owner;
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.start(QStringLiteral(INSERTKIT_CLIPBOARD_OWNER), arguments);
        QVERIFY(owner.waitForStarted());
        QVERIFY(owner.waitForReadyRead(30000));
        QCOMPARE(owner.readLine().trimmed(), QByteArray("ready"));

        const QList<X11SelectionReader::Contents> read =
            X11SelectionReader::read({QByteArrayLiteral("CLIPBOARD")}, QDeadlineTimer(30000));
        QCOMPARE(read.size(), 1);
        QVERIFY(read.first().complete);
        QStringList names;
        for (const auto &[name, bytes] : read.first().targets) {
            names << QString::fromLatin1(name);
            QCOMPARE(bytes, (name == "text/html" ? arguments.value(1) : arguments.value(0)).toUtf8());
        }
        QCOMPARE(names, targets);

        owner.closeWriteChannel();
        QVERIFY(owner.waitForFinished(30000));
        QStringList asked;
        for (const QByteArray &line : owner.readAllStandardOutput().split('\n'))
            if (line.startsWith("request "))
                asked << QString::fromUtf8(line.mid(8));
        QCOMPARE(asked, QStringList{u"TARGETS"_qs} + targets);
    }
};

WENDLOW_TEST_MAIN(SelectionReaderTest)
#include "tst_SelectionReader.moc"
