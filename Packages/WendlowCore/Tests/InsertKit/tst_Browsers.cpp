// Dictation into web browsers started as users start them: the page's fields read as fields, the
// text lands whole at the caret and the clipboard comes back; a field the page does not let the
// user edit gets nothing and the text stays on the clipboard.
#include "BrowserPage.h"
#include "DesktopTest.h"
#include "InsertKit/Inserter.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtTest>

// A separate program, started once, owns the clipboard, and each row opens a page of its own, has
// that program copy a text or an image, and hands the dictated text to the shared Inserter. The
// outcome then picks the checks. After a typed outcome the field must hold the joined text and the
// earlier clipboard must be back; after the others the dictated text must be on the clipboard and
// the page's values must equal those read before the insertion. The copy has to reach this process
// before the insertion starts, or older contents could be the ones kept and put back.
Q_DECLARE_METATYPE(BrowserPage::Browser)
Q_DECLARE_METATYPE(InsertOutcome)

class BrowsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        // The clipboard's owner before each dictation: another program, as for a user.
        m_owner = std::make_unique<TargetProgram>(TargetProgram::Kind::qt, QStringLiteral("Clipboard owner"));
        QVERIFY(m_owner->start());
    }

    void dictatesIntoThePage_data()
    {
        using B = BrowserPage::Browser;
        QTest::addColumn<B>("browser");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<InsertOutcome>("outcome");
        QTest::addColumn<bool>("image");  // an image on the clipboard before, else a text
        const QString mixed = QStringLiteral("Café déjà vu 👋 日本語");
        QTest::newRow("chromium textarea") << B::chromium << "area" << "Notes: " << "hello world" << QString("Notes: hello world") << InsertOutcome::typed << false;
        QTest::newRow("chromium input, accents, emoji, CJK") << B::chromium << "line" << "" << mixed << mixed << InsertOutcome::typed << false;
        // The inserter adds the space itself when the caret follows a word: "Dear" and "friend"
        // give "Dear friend", while "Notes: " above already ends in a space and gets no second
        // one.
        QTest::newRow("chromium contenteditable, after a word") << B::chromium << "rich" << "Dear" << "friend" << QStringLiteral("Dear friend") << InsertOutcome::typed << false;
        QTest::newRow("chromium read-only textarea") << B::chromium << "fixed" << "" << "lost words" << QString("Fixed text") << InsertOutcome::clipboardNoTextField << false;
        QTest::newRow("chromium button") << B::chromium << "push" << "" << "lost words" << QString("") << InsertOutcome::clipboardNoTextField << false;
        // The sentence has 13 characters, so 154 copies make 2002 and left() cuts the last two:
        // the text ends in "Sentence te", and a paste that lost its end would differ.
        const QString long2000 = QStringLiteral("Sentence ten.").repeated(154).left(2000);
        QTest::newRow("chromium textarea, 2 000 characters") << B::chromium << "area" << "" << long2000 << long2000 << InsertOutcome::typed << false;
        QTest::newRow("chromium textarea, an image on the clipboard") << B::chromium << "area" << "" << "picture" << QString("picture") << InsertOutcome::typed << true;
        QTest::newRow("firefox textarea") << B::firefox << "area" << "Notes: " << mixed << QString("Notes: " + mixed) << InsertOutcome::typed << false;
        QTest::newRow("firefox read-only textarea") << B::firefox << "fixed" << "" << "lost words" << QString("Fixed text") << InsertOutcome::clipboardNoTextField << false;
    }

    void dictatesIntoThePage()
    {
        QFETCH(BrowserPage::Browser, browser);
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(InsertOutcome, outcome);
        QFETCH(bool, image);
        BrowserPage page(browser);
        if (!page.installed())
            QSKIP("the browser is not installed (scripts/setup --test)");
        QVERIFY2(page.start(field, before), qPrintable(page.failure()));
        // Read before the insertion, so that a refused one can be checked against the whole page,
        // not just against the field that had focus.
        const QJsonObject initial = page.values();
        if (image) {
            QVERIFY(m_owner->command("copy-image 16 12") == "ok");
            QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        } else {
            QVERIFY(m_owner->command("copy-text " + TargetProgram::encoded(QStringLiteral("previous"))) == "ok");
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        }

        QFuture<InsertResult> insertion = Inserter::shared().insert(text);
        QVERIFY(DesktopTest::waitFor(insertion, 30000));
        QCOMPARE(insertion.result().outcome, outcome);
        if (outcome == InsertOutcome::typed) {
            // The page may show the paste a little after the insertion has ended, so its value is
            // polled. The previous text needs no polling, because the clipboard is put back before
            // the future finishes.
            QTRY_COMPARE(page.value(field), expected);
            if (image)
                QTRY_VERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
            else
                QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("previous"));
        } else {
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
            QCOMPARE(page.values(), initial);
            // The button row has no value of its own to expect; the comparison of the whole page
            // above already covers it.
            if (field != QLatin1String("push"))
                QCOMPARE(page.value(field), expected);
        }
    }

private:
    std::unique_ptr<TargetProgram> m_owner;
};

WENDLOW_TEST_MAIN_WITH(BrowsersTest, QGuiApplication)
#include "tst_Browsers.moc"
