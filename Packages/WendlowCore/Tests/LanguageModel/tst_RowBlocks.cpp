#include "LanguageModel/RowBlocks.h"

#include "TestEnvironment.h"

#include <QtTest>

#include <vector>

using Segments = std::vector<RowBlocks::Segment>;
Q_DECLARE_METATYPE(Segments)

class tst_RowBlocks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blocksCoverEverySegmentInOrder_data()
    {
        QTest::addColumn<Segments>("segments");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("multiple");
        const Segments qkv{{0, 0, 4096, 2560}, {1, 0, 1024, 2560}, {2, 0, 1024, 2560}};
        QTest::newRow("q, k and v on one thread") << qkv << 1 << 16;
        QTest::newRow("q, k and v on 15 threads") << qkv << 15 << 16;
        QTest::newRow("gate with up on 8 threads") << Segments{{0, 0, 9728, 2 * 2560}} << 8 << 16;
        QTest::newRow("down, wide rows, on 15 threads") << Segments{{0, 0, 2560, 9728}} << 15 << 16;
        QTest::newRow("output head on 2 threads") << Segments{{0, 0, 151936, 2560}} << 2 << 16;
        QTest::newRow("groups of heads in turn") << Segments{{0, 0, 512, 2560}, {1, 0, 128, 2560}, {0, 512, 1024, 2560},
                                                              {1, 128, 256, 2560}} << 15 << 16;
        QTest::newRow("small matrices, rows not a multiple of 16") << Segments{{0, 0, 283, 128}, {1, 0, 7, 128}} << 4 << 16;
        QTest::newRow("empty segment") << Segments{{0, 0, 0, 2560}, {1, 0, 40, 2560}} << 3 << 16;
        QTest::newRow("batched tiles of 64 rows, q, k and v on 15 threads") << qkv << 15 << 64;
        QTest::newRow("batched tiles of 64 rows, down on 4 threads") << Segments{{0, 0, 2560, 9728}} << 4 << 64;
    }

    // Every row of every segment lies in exactly one block, the blocks follow the segments in
    // their order, each starts at a whole multiple of rows from its segment's start, none is
    // shorter than that multiple unless its segment is, and blocks shrink as the run goes on.
    void blocksCoverEverySegmentInOrder()
    {
        QFETCH(Segments, segments);
        QFETCH(int, threads);
        QFETCH(int, multiple);
        const std::vector<RowBlocks::Block> blocks = RowBlocks::plan(segments, threads, multiple);
        size_t b = 0;
        long long previousWork = -1;
        for (const RowBlocks::Segment &s : segments) {
            for (int row = s.begin; row < s.end; ++b) {
                QVERIFY(b < blocks.size());
                QCOMPARE(blocks[b].product, s.product);
                QCOMPARE(blocks[b].begin, row);
                QVERIFY(blocks[b].end > row && blocks[b].end <= s.end);
                QCOMPARE((row - s.begin) % multiple, 0);
                QVERIFY(blocks[b].end - row >= multiple || s.end - s.begin < multiple);
                const long long work = static_cast<long long>(blocks[b].end - row) * s.work;
                // Only the last block of a segment may take up the rest; the others never grow.
                if (previousWork >= 0 && blocks[b].end != s.end)
                    QVERIFY2(work <= previousWork, qPrintable(QStringLiteral("block %1 grows").arg(b)));
                if (blocks[b].end != s.end)
                    previousWork = work;
                row = blocks[b].end;
            }
        }
        QCOMPARE(b, blocks.size());
    }

    // Enough blocks for every thread to have work, their last ones small.
    void manyThreadsGetEvenEnds()
    {
        const Segments gateUp{{0, 0, 9728, 2 * 2560}};
        const std::vector<RowBlocks::Block> blocks = RowBlocks::plan(gateUp, 15);
        QVERIFY(blocks.size() >= 2 * 15);
        QVERIFY(blocks.front().end - blocks.front().begin > 4 * (blocks.back().end - blocks.back().begin));
        QCOMPARE(RowBlocks::plan(gateUp, 1).front().end, 9728 / 2 / 16 * 16);
    }
};

WENDLOW_TEST_MAIN(tst_RowBlocks)
#include "tst_RowBlocks.moc"
