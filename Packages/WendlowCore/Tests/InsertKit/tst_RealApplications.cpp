// Types into the applications users dictate into, from the desktop's own packages, and reads
// the field back through the application: the whole text exactly at the cursor, with one space
// where it would stick to the word before, and the clipboard of another program put back.
#include "DesktopTest.h"
#include "InsertKit/Inserter.h"
#include "RealApplication.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(InsertResult)

using KindOf = std::function<RealApplication::Kind()>;
Q_DECLARE_METATYPE(KindOf)

class RealApplicationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        m_owner = std::make_unique<TargetProgram>(TargetProgram::Kind::qt, QStringLiteral("Clipboard owner"));
        QVERIFY(m_owner->start());
    }

    void typesTheWholeTextAtTheCursor_data()
    {
        QTest::addColumn<KindOf>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString long2000 = QString(u"Dictated words, "_qs).repeated(125);
        const QList<QPair<QString, KindOf>> applications{
            {u"GNOME Terminal"_qs, &RealApplication::gnomeTerminal},
            {u"Konsole"_qs, &RealApplication::konsole},
            {u"gedit"_qs, &RealApplication::gedit},
        };
        for (const auto &[name, kind] : applications) {
            const auto row = [&](const char *what) { return (name + u", "_qs + QLatin1String(what)).toUtf8(); };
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
        QFETCH(KindOf, kind);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QVERIFY(m_owner->command("copy-text " + TargetProgram::encoded(u"previous"_qs)) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"previous"_qs);

        RealApplication application(kind());
        QVERIFY2(application.start(before), qPrintable(application.failure()));
        QFuture<InsertResult> insertion = Inserter::shared().insert(text);
        QVERIFY(DesktopTest::waitFor(insertion, 60000));
        QCOMPARE(insertion.result(), (InsertResult{InsertOutcome::typed, false}));
        QCOMPARE(application.finish(), expected);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"previous"_qs);
    }

private:
    std::unique_ptr<TargetProgram> m_owner;
};

WENDLOW_TEST_MAIN_WITH(RealApplicationsTest, QGuiApplication)
#include "tst_RealApplications.moc"
