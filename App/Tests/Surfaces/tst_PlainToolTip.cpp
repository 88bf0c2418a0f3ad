// Tooltips of texts from data show the text as it is: what Qt's tooltip shows of them, for the
// helper itself and for the widgets and pages that show names and vocabulary.
#include "Pages/VocabularyRow.h"
#include "Pages/WendlowVocabularyView.h"
#include "SettingsFixture.h"
#include "Store/Vocabulary.h"
#include "Surfaces/ElidedLabel.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/PlainToolTip.h"
#include "TestEnvironment.h"
#include "ToolTipText.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

// Each check compares what Qt would show of a tooltip with the original text, so the stored
// tooltip string itself may be encoded.
class TestPlainToolTip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheTextAsItIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("an ampersand") << QStringLiteral("Bang & Olufsen H9");
        // Qt treats a tooltip that looks like markup as rich text, which would show only a bold
        // "Pedal".
        QTest::newRow("markup") << QStringLiteral("<b>Pedal</b>");
        // Text that already looks escaped must survive as well: a reader has to see the five
        // characters of the entity, not a bare ampersand.
        QTest::newRow("an entity") << QStringLiteral("Tom &amp; Jerry");
        QTest::newRow("an escaped angle bracket") << QStringLiteral("a &lt; b");
        QTest::newRow("brackets and ampersands") << QStringLiteral("5 > 3 & 2 < 4");
        QTest::newRow("quotes") << QStringLiteral("\"Quoted\" 'name'.m4a");
        QTest::newRow("plain") << QStringLiteral("Interview.m4a");
    }

    void showsTheTextAsItIs()
    {
        QFETCH(QString, text);
        QCOMPARE(ToolTipText::shown(PlainToolTip::of(text)), text);
        const ElidedLabel label(text, Qt::ElideRight, nullptr);
        QCOMPARE(ToolTipText::shown(label.toolTip()), text);
    }

    void anEmptyTextHasNoToolTip()
    {
        // Qt shows no tooltip for an empty string, so an empty text must not be wrapped in any
        // markup.
        QCOMPARE(PlainToolTip::of(QString()), QString());
        const ElidedLabel label(QString(), Qt::ElideRight, nullptr);
        QCOMPARE(label.toolTip(), QString());
    }

    void helpLinksAndVocabularyRowsShowTheirTexts()
    {
        const HelpLink link(QStringLiteral("names--terms-hints"), QStringLiteral("Names & terms"));
        QCOMPARE(ToolTipText::shown(link.toolTip()), QStringLiteral("Help for Names & terms"));

        SettingsFixture fixture;
        // Declared before the page, so the fixture and the cleanup are destroyed after it.
        const auto cleanup = fixture.makeCleanup();
        // An empty result means the entry was stored. Both entries are added before the page is
        // built, so it has one row of each kind to show.
        QVERIFY(!Vocabulary::addTerms(QStringLiteral("Tom & Jerry <3"), fixture.context()));
        QVERIFY(!Vocabulary::addFix(QStringLiteral("r&d, r & d"), QStringLiteral("R&D"), fixture.context()));
        WendlowVocabularyView page(fixture.context(), *cleanup);
        page.resize(700, 900);
        page.show();
        // The rows may appear only after the page is shown; the row pointers below are taken once
        // both lists are filled.
        QTRY_COMPARE(page.termRows().size(), 1);
        QTRY_COMPARE(page.fixRows().size(), 1);
        const VocabularyRow *term = page.termRows().first();
        // The term sits inside a longer sentence here, and its ampersand and angle bracket must
        // still come out as typed.
        QCOMPARE(ToolTipText::shown(term->changeButton()->toolTip()), QStringLiteral("Change Tom & Jerry <3"));
        QCOMPARE(ToolTipText::shown(term->removeButton()->toolTip()), QStringLiteral("Remove Tom & Jerry <3"));
        QCOMPARE(ToolTipText::shown(page.fixRows().first()->label()->toolTip()), QStringLiteral("r&d, r & d"));
    }
};

WENDLOW_TEST_MAIN_WITH(TestPlainToolTip, QApplication)
#include "tst_PlainToolTip.moc"
