// The rows of the History list on the test desktop: rows of identical dictations are equally
// tall wherever they are in the list (the first one too), as tall as they ask to be, and stack
// without gaps or overlaps.
#include "FixedClock.h"
#include "Pages/HistoryModel.h"
#include "Pages/HistoryRow.h"
#include "Pages/LazyList.h"
#include "Pages/WendlowHistoryView.h"
#include "Services/AppActions.h"
#include "Services/HistoryStore.h"
#include "SessionFixture.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

constexpr int longWait = 20000;

// Noon of a weekday in March, in local time: far from a change of daylight saving time.
QDateTime noon()
{
    return QDateTime(QDate(2024, 3, 13), QTime(12, 0));
}

} // namespace

class tst_HistoryRows : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<AppActions> m_actions;

    ModelContext &context() { return m_fixture->container().mainContext(); }

    // `count` typed dictations of one text, a minute apart, the newest at noon.
    void fill(int count, const QString &text)
    {
        for (int i = 0; i < count; ++i) {
            context().insert(new Dictation({QUuid::createUuid(), noon().addSecs(-60 * i), text, std::nullopt,
                                            DictationStatus::typed, std::nullopt, 0.5}));
        }
        QVERIFY(context().save());
    }

    // Every row in view, top to bottom, as the list placed it.
    static QList<HistoryRow *> rowsInView(const WendlowHistoryView &page)
    {
        QList<HistoryRow *> rows;
        for (const QUuid &key : page.list()->rowsInView())
            rows.append(page.rowFor(key));
        return rows;
    }

    // Empty when every row in view is as tall as the first one below it, as tall as it asks to
    // be at its width, and begins where the one above it ends; else what is wrong.
    static QString unevenRows(const WendlowHistoryView &page)
    {
        const QList<HistoryRow *> rows = rowsInView(page);
        if (rows.size() < 3)
            return u"only %1 rows in view"_qs.arg(rows.size());
        QStringList faults;
        const int usual = rows.at(1)->height();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const HistoryRow *row = rows.at(i);
            const int top = row->mapTo(page.list(), QPoint(0, 0)).y();
            if (row->height() != usual)
                faults << u"row %1 at %2 is %3 tall, the rows under it %4"_qs.arg(i).arg(top).arg(row->height()).arg(usual);
            if (row->height() != row->heightForWidth(row->width()))
                faults << u"row %1 is %2 tall but asks for %3"_qs.arg(i).arg(row->height()).arg(row->heightForWidth(row->width()));
            if (i > 0) {
                const HistoryRow *above = rows.at(i - 1);
                const int end = above->mapTo(page.list(), QPoint(0, above->height())).y();
                if (end != top)
                    faults << u"row %1 starts at %2, the row above it ends at %3"_qs.arg(i).arg(top).arg(end);
            }
        }
        return faults.join(u"; "_qs);
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<FixedClock>(noon());
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_actions = std::make_unique<AppActions>(AppActions::Handlers{});
        KeepHistory::setCurrent(KeepHistory::forever);
        HistoryStore::setTemporary(false);
    }

    void cleanup()
    {
        m_actions.reset();
        m_session.reset();
        m_fixture.reset();
        m_clock.reset();
    }

    void identicalRowsAreEquallyTall_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<QSize>("size");
        QTest::newRow("10 000 of one word") << 10000 << u"hello"_qs << false << QSize(760, 620);
        QTest::newRow("10 000 of one word, picking") << 10000 << u"hello"_qs << true << QSize(760, 620);
        QTest::newRow("a dozen of one word") << 12 << u"hello"_qs << false << QSize(760, 620);
        QTest::newRow("a dozen of two lines, narrow")
            << 12 << u"the meeting moved to thursday at three, and the room moved with it to the third floor"_qs
            << false << QSize(480, 620);
    }

    // The page shown on its own, filled before it opens, as History opens over a full store;
    // then the same rows again after a scroll to the middle and back to the top.
    void identicalRowsAreEquallyTall()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(bool, selecting);
        QFETCH(QSize, size);
        fill(count, text);
        WendlowHistoryView page(context(), m_session->retries());
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE_WITH_TIMEOUT(page.list()->rowCount(), qsizetype(count), longWait);
        if (selecting) {
            QTRY_VERIFY_WITH_TIMEOUT(page.selectButton()->isEnabled(), longWait);
            page.selectButton()->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(unevenRows(page), QString(), longWait);

        QScrollBar *bar = page.list()->verticalScrollBar();
        if (bar->maximum() == 0)
            return;
        bar->setValue(bar->maximum() / 2);
        QTRY_COMPARE_WITH_TIMEOUT(unevenRows(page), QString(), longWait);
        bar->setValue(0);
        QTRY_COMPARE_WITH_TIMEOUT(unevenRows(page), QString(), longWait);
        QCOMPARE(rowsInView(page).constFirst()->record().id(), page.model().entries().constFirst()->id());
    }
};

WENDLOW_TEST_MAIN_WITH(tst_HistoryRows, QApplication)
#include "tst_HistoryRows.moc"
