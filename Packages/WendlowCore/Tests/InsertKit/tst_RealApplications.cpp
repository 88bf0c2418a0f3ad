// Types into the applications users dictate into, from the desktop's own packages, and reads
// the field back through the application: the whole text exactly at the cursor, with one space
// where it would stick to the word before, and the clipboard of another program put back.
#include "DesktopTest.h"
#include "InsertKit/Inserter.h"
#include "RealApplication.h"
#include "ClipboardOwnerProgram.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QMimeData>
#include <QGuiApplication>
#include <QtTest>


// Runs one table over every application in RealApplication::all() and five text samples. A row
// starts a separate clipboard owner, opens the application with some text already in it, inserts
// through the shared Inserter, then reads back the field and the clipboard. The owner has to start
// before the insertion, or there would be no foreign clipboard to restore. The clipboard is
// checked last, along with the requests the owner saw.
Q_DECLARE_METATYPE(InsertResult)


class RealApplicationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
    }

    void typesTheWholeTextAtTheCursor_data()
    {
        QTest::addColumn<RealApplication::Kind>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The phrase is 16 characters long with its trailing space, so 125 copies make exactly
        // 2000.
        const QString long2000 = QString(u"Dictated words, "_qs).repeated(125);
        for (const RealApplication::Kind &kind : RealApplication::all()) {
            const auto row = [&](const char *what) { return (kind.name + u", "_qs + QLatin1String(what)).toUtf8(); };
            QTest::newRow(row("after a word").constData()) << kind << u"word"_qs << u"next one"_qs << u"word next one"_qs;
            QTest::newRow(row("after a space").constData()) << kind << u"word "_qs << u"next"_qs << u"word next"_qs;
            QTest::newRow(row("before a comma").constData()) << kind << u"word"_qs << u", then"_qs << u"word, then"_qs;
            QTest::newRow(row("accents, emoji and CJK").constData()) << kind << QString() << u"Café déjà vu 👋 漢字"_qs
                                                        << u"Café déjà vu 👋 漢字"_qs;
            QTest::newRow(row("2 000 characters").constData()) << kind << QString() << long2000 << long2000;
        }
    }

    void typesTheWholeTextAtTheCursor()
    {
        QFETCH(RealApplication::Kind, kind);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The owner holds plain text and HTML that differ, so a restore that kept only the plain
        // text would fail the html() comparison below.
        ClipboardOwnerProgram owner(u"previous"_qs, u"<b>previous</b>"_qs);
        QVERIFY(owner.start());

        RealApplication application(kind);
        QVERIFY2(application.start(before), qPrintable(application.failure()));
        QFuture<InsertResult> insertion = Inserter::shared().insert(text);
        // QFuture::result() blocks until a result exists, so this bounded wait comes first and
        // turns a stuck insertion into a failed row instead of a hang.
        QVERIFY(DesktopTest::waitFor(insertion, 60000));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        QCOMPARE(application.finish(), expected);
        // Put back whole, and asked only for what it offered.
        const QMimeData *restored = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(restored->text(), u"previous"_qs);
        QCOMPARE(restored->html(), u"<b>previous</b>"_qs);
        // TARGETS is the X11 request that lists the formats on offer. A request outside this list
        // means somebody asked the owner for a format it never announced, and the row fails naming
        // it.
        const QStringList offered{u"TARGETS"_qs, u"UTF8_STRING"_qs, u"text/plain;charset=utf-8"_qs, u"STRING"_qs,
                                  u"text/html"_qs};
        for (const QString &request : owner.requests())
            QVERIFY2(offered.contains(request), qPrintable(request));
    }
};

WENDLOW_TEST_MAIN_WITH(RealApplicationsTest, QGuiApplication)
#include "tst_RealApplications.moc"
