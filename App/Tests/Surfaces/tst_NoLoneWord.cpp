// Wrapping labels that keep the last word of a paragraph company, laid out for real.
#include "Surfaces/Brand.h"
#include "Surfaces/Emphasis.h"
#include "Surfaces/NoLoneWord.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

// Both texts must leave their last word alone at some width from 160 to 480 in the title font. The
// tests search for that width and fail when there is none.
const QString sentence = QStringLiteral("Then double-tap it again. Your words appear where you clicked.");
const QString twoParagraphs = QStringLiteral("You can close this window any time.\nYour hotkey keeps working, and you open "
                                             "Wendlow again from your applications.");

// The widest width up to 480 at which the text wraps with one word alone on a last line.
std::optional<int> loneWordWidth(const QString &text, Qt::TextFormat format, const QFont &font)
{
    // Counting down one pixel at a time makes the first hit the widest one. The width depends on
    // the metrics of the font in use, so it is searched for and not written down.
    for (int width = 480; width >= 160; --width) {
        if (NoLoneWord::endsOnLoneWord(text, format, font, width))
            return width;
    }
    return std::nullopt;
}

} // namespace

class TestNoLoneWord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastWordsKeepCompany_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<bool>("alignedRight");
        QTest::newRow("a sentence") << sentence << false << false;
        QTest::newRow("a sentence with bold words") << Emphasis::toHtml(u"**Double-tap Left Alt** and talk, then "
                                                                         u"double-tap again to stop."_qs)
                                                    << true << false;
        QTest::newRow("the second of two paragraphs") << twoParagraphs << false << false;
        QTest::newRow("a sentence aligned right") << sentence << false << true;
    }

    // Gives a label exactly the width at which its last word would stand alone, then checks that
    // keep() narrows the wrapping through the contents margins and leaves text and width as they
    // were.
    void lastWordsKeepCompany()
    {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        QFETCH(bool, alignedRight);
        const Qt::TextFormat format = rich ? Qt::RichText : Qt::PlainText;
        const QFont font = Brand::Font::title3();
        const std::optional<int> width = loneWordWidth(text, format, font);
        // The width is dereferenced below, so the test has to stop here when the search found
        // nothing.
        QVERIFY2(width, "no width leaves a word alone");

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(&window);
        label->setTextFormat(format);
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(alignedRight ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
        label->setText(text);
        layout->addWidget(label);
        // The stretch takes the spare height. Without it the label would fill all 400 and the
        // height check at the end would prove nothing.
        layout->addStretch(1);
        // With no layout margins the label is as wide as the window, so it gets the very width
        // found above.
        window.setFixedSize(*width, 400);
        NoLoneWord::keep(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The text wraps in the contents rectangle, not in the whole label: a label 300 wide with
        // a margin of 20 wraps at 280. The margin may come after the show, hence the wait.
        QTRY_VERIFY(!NoLoneWord::endsOnLoneWord(text, format, font, label->contentsRect().width()));
        // The words are kept together by room alone; no character of the text is replaced.
        QCOMPARE(label->text(), text);
        QCOMPARE(label->width(), *width);
        const QMargins room = label->contentsMargins();
        // The room goes on the side away from the alignment, so the edge the lines are aligned to
        // does not move.
        QVERIFY(alignedRight ? room.left() > 0 && room.right() == 0 : room.right() > 0 && room.left() == 0);
        // Narrower wrapping can need another line, and the label has to grow with it or the text
        // is cut off.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }

    // A new text is wrapped anew: a text that needs no room gets none.
    void aNewTextIsFollowed()
    {
        const QFont font = Brand::Font::title3();
        const std::optional<int> width = loneWordWidth(sentence, Qt::PlainText, font);
        QVERIFY(width);
        QWidget window;
        auto *label = new QLabel(sentence, &window);
        label->setFont(font);
        label->setWordWrap(true);
        label->setFixedWidth(*width);
        NoLoneWord::keep(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits until there is room to take away; otherwise the final check for 0 could pass
        // before anything had happened.
        QTRY_VERIFY(label->contentsMargins().right() > 0);
        label->setText(QStringLiteral("Short."));
        QTRY_COMPARE(label->contentsMargins().right(), 0);
    }

    // A text that ends on two words, or holds only one, wraps at the full width.
    void nothingToMend_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << QStringLiteral("Your words appear where you clicked.");
        QTest::newRow("one word") << QStringLiteral("Dictation");
    }

    void nothingToMend()
    {
        QFETCH(QString, text);
        // With nothing to mend the given width comes back unchanged, 400 for 400.
        QCOMPARE(NoLoneWord::wrapWidth(text, Qt::PlainText, Brand::Font::title3(), 400), 400);
    }
};

WENDLOW_TEST_MAIN_WITH(TestNoLoneWord, QApplication)
#include "tst_NoLoneWord.moc"
