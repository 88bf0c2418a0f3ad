// The row layout of settings, laid out for real: titles, help buttons, wrapping explanations
// and the control at the trailing edge.
#include "Store/Defaults.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/MainPages.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString longText = QStringLiteral(
    "Export saves your hotkey, vocabulary, sounds, and other preferences to one small file. On your other computer, "
    "choose Import: names, terms, and fixes are added, and nothing is deleted without asking.");

} // namespace

// Qt Test calls a slot once for each row of the slot with the same name plus _data, so titleLine
// runs four times and explanationWraps three, each on a newly built row.
class TestExplainedRow : public QObject
{
    Q_OBJECT

    // The row in a window of the given width, laid out and shown.
    static std::unique_ptr<QWidget> place(ExplainedRow *row, int width)
    {
        // The window takes ownership of the row through the layout, so a caller must keep the
        // returned pointer for as long as it reads the row or its labels.
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(row);
        // The stretch takes the spare height of the 600 high window. Without it the row could be
        // stretched to fill the window, and a check on its height would prove little.
        layout->addStretch(1);
        window->resize(width, 600);
        window->show();
        // Showing the window posts events; handling them here settles the geometry before the
        // caller measures it.
        QCoreApplication::processEvents();
        return window;
    }

private Q_SLOTS:
    void titleLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("anchor");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("with a help anchor") << "Keep history" << std::optional<QString>("keep-history") << "Keep history";
        QTest::newRow("without one") << "AI cleanup (Qwen 3)" << std::optional<QString>() << "AI cleanup (Qwen 3)";
        // The asterisks mark bold and are not spoken: "**Tap:** once" is read out as "Tap: once".
        QTest::newRow("bold spans") << "**Tap:** once" << std::optional<QString>("tap") << "Tap: once";
        QTest::newRow("markup in a title stays text") << "<i>Mic</i> & co" << std::optional<QString>("mic") << "<i>Mic</i> & co";
    }

    void titleLine()
    {
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, anchor);
        QFETCH(QString, spoken);
        auto *row = new ExplainedRow(title, QStringLiteral("What it does."), anchor, new QPushButton(QStringLiteral("Go")));
        const auto window = place(row, 500);
        QCOMPARE(row->titleLabel()->accessibleName(), spoken);
        // Only the title with markup can fail here: its tag has to be escaped in the label's text,
        // while the accessible name keeps the characters as typed.
        QVERIFY(!row->titleLabel()->text().contains(QStringLiteral("<i>")));
        // Without an anchor the help link is null, so the test has to return before the checks
        // that dereference it.
        QCOMPARE(row->helpLink() != nullptr, anchor.has_value());
        if (!anchor)
            return;
        QCOMPARE(row->helpLink()->accessibleName(), HelpLink::label(spoken));
        QCOMPARE(row->helpLink()->anchor(), *anchor);
        // The help button follows the title closely.
        const int gap = row->helpLink()->x() - (row->titleLabel()->x() + row->titleLabel()->width());
        // A negative gap would mean that the button overlaps the title. A title at x 0, 90 wide,
        // with the button at x 96 gives 6 and passes.
        QVERIFY2(gap >= 0 && gap <= 8, qPrintable(QString::number(gap)));
    }

    // However narrow the window and however wide the control, the explanation wraps to its full
    // height and at least 12 points stay between text and control, which sits at the trailing edge.
    void explanationWraps_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("controlWidth");
        QTest::newRow("wide window, small control") << 900 << 80;
        QTest::newRow("narrow window") << 420 << 80;
        // This row leaves the text the least room: at most 600 - 300 - 12 = 288, against 420 - 80
        // - 12 = 328 in the narrow window.
        QTest::newRow("wide control") << 600 << 300;
    }

    void explanationWraps()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, controlWidth);
        auto *control = new QPushButton(QStringLiteral("Control"));
        // With a fixed width the control cannot shrink, so the explanation has to give way.
        control->setFixedWidth(controlWidth);
        auto *row = new ExplainedRow(QStringLiteral("Your settings file"), longText, QStringLiteral("move"), control);
        const auto window = place(row, windowWidth);
        QLabel *explanation = row->explanationLabel();
        QVERIFY(explanation->height() >= explanation->heightForWidth(explanation->width()));
        QVERIFY(explanation->wordWrap());
        // The label may be tall enough and still be clipped by its row, so the row's height is
        // checked too.
        QVERIFY(row->height() >= explanation->heightForWidth(explanation->width()));
        // Mapped into the row's coordinates, the label's right edge can be compared with the
        // control's x.
        const int textEnd = explanation->mapTo(row, QPoint(explanation->width(), 0)).x();
        QVERIFY2(control->x() - textEnd >= 12, qPrintable(QString::number(control->x() - textEnd)));
        QCOMPARE(control->x() + control->width(), row->width());
        QCOMPARE(explanation->accessibleName(), longText);
    }

    // The row changes nothing itself: its help button leaves the anchor and selects Help.
    void helpOpensTheGuideAtTheAnchor()
    {
        auto *row = new ExplainedRow(QStringLiteral("Keep history"), QStringLiteral("How long."), QStringLiteral("keep-history"),
                                     new QPushButton(QStringLiteral("Go")));
        const auto window = place(row, 500);
        QTest::mouseClick(row->helpLink(), Qt::LeftButton);
        // The expected value is an optional, so a key that was never written fails the comparison.
        QCOMPARE(Defaults::shared().string(MainPages::helpAnchorKey), std::optional<QString>("keep-history"));
        QCOMPARE(MainPages::selected(), MainPages::Page::help);
    }
};

WENDLOW_TEST_MAIN_WITH(TestExplainedRow, QApplication)
#include "tst_ExplainedRow.moc"
