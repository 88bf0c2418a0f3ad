/*
 * Checks ContentHash in two ways: against digests written out in a table, and against
 * QCryptographicHash over about three megabytes of generated bytes. Both feed bytes through
 * addData() and then read the digest once with hexResult(), so they cover an empty input, a single
 * call and a run of uneven calls. Each case builds its own ContentHash, so no hashing state passes
 * from one to the next.
 */
#include "SpeechKit/ContentHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

class tst_ContentHash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownDigests_data()
    {
        // The enum travels through the table as an int, and knownDigests() casts it back.
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        const int sha256 = int(ContentHash::Algorithm::sha256);
        const int sha1 = int(ContentHash::Algorithm::sha1);
        QTest::newRow("SHA-256 of nothing") << sha256 << QByteArray()
                                            << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("SHA-256 of abc") << sha256 << QByteArray("abc")
                                        << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        QTest::newRow("SHA-1 of abc") << sha1 << QByteArray("abc")
                                      << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        // The git blob id of an empty file: SHA-1 of "blob 0" and a NUL byte.
        QTest::newRow("git blob of nothing") << sha1 << QByteArray("blob 0", 7)
                                             << QByteArray("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
    }

    void knownDigests()
    {
        QFETCH(int, algorithm);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        ContentHash hash{ContentHash::Algorithm(algorithm)};
        hash.addData(input);
        QCOMPARE(hash.hexResult(), digest);
    }

    // Fed in uneven pieces, the digest is that of the whole, as Qt's own hash has it.
    void piecesMakeTheWhole()
    {
        QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(5);
        for (char &c : data)
            c = char(random.bounded(256));
        for (const auto &[ours, qts] : {std::pair{ContentHash::Algorithm::sha256, QCryptographicHash::Sha256},
                                       std::pair{ContentHash::Algorithm::sha1, QCryptographicHash::Sha1}}) {
            ContentHash hash(ours);
            // The offset moves by the old step before the step grows, so pieces of 1, 4, 13 and 40
            // bytes start at 0, 1, 5 and 18, with no gap or overlap. std::min() trims the last
            // piece, because sliced() must not run past the end.
            for (qsizetype at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
                hash.addData(QByteArrayView(data).sliced(at, std::min(step, data.size() - at)));
            QCOMPARE(hash.hexResult(), QCryptographicHash::hash(data, qts).toHex());
        }
    }
};

QTEST_GUILESS_MAIN(tst_ContentHash)
#include "tst_ContentHash.moc"
