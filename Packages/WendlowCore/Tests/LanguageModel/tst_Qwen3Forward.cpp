#include "Kernels.h"
#include "Qwen3Model.h"
#include "Qwen3Session.h"
#include "ThreadPool.h"
#include "TinyModel.h"
#include "LanguageModelError.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <fstream>
#include <new>
#include <string>
#include <sys/resource.h>
#include <cmath>
#include <cstring>

Q_DECLARE_METATYPE(const Kernels::Set *)

namespace {

long virtualKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    }
    return 0;
}

QList<const Kernels::Set *> kernelSets()
{
    QList<const Kernels::Set *> sets{&Kernels::portable()};
    if (Kernels::avx2())
        sets << Kernels::avx2();
    if (Kernels::avx512())
        sets << Kernels::avx512();
    return sets;
}

// Largest |a - b| / (tolerance + relative · |b|) over two logit rows; <= 1 passes.
template <typename Expected>
double worst(const float *a, const std::vector<Expected> &b, double absolute, double relative)
{
    double result = 0;
    for (size_t i = 0; i < b.size(); ++i)
        result = std::max(result, std::abs(a[i] - double(b[i])) / (absolute + relative * std::abs(double(b[i]))));
    return result;
}

// A random 4-bit matrix wider than the tiny model's, so products run over several k-blocks.
struct RandomMatrix
{
    std::vector<unsigned char> packed, scales, biases;
    QuantizedMatrix w;

    RandomMatrix(int rows, int cols, quint32 seed)
    {
        QRandomGenerator random(seed);
        packed.resize(size_t(rows) * cols / 2);
        for (unsigned char &b : packed)
            b = static_cast<unsigned char>(random.bounded(256));
        const size_t groups = size_t(rows) * cols / 64;
        scales.resize(2 * groups);
        biases.resize(2 * groups);
        for (size_t g = 0; g < groups; ++g) {
            const float scale = static_cast<float>(0.001 + 0.02 * random.generateDouble());
            const float bias = -7.5f * scale * static_cast<float>(0.5 + random.generateDouble());
            const uint16_t s = static_cast<uint16_t>(std::bit_cast<uint32_t>(scale) >> 16);
            const uint16_t b = static_cast<uint16_t>(std::bit_cast<uint32_t>(bias) >> 16);
            std::memcpy(scales.data() + 2 * g, &s, 2);
            std::memcpy(biases.data() + 2 * g, &b, 2);
        }
        w = {packed.data(), scales.data(), biases.data(), rows, cols};
    }
};

} // namespace

class tst_Qwen3Forward : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Qwen3Model> m_model;
    std::vector<TinyModel::Prompt> m_prompts;

private Q_SLOTS:
    void initTestCase()
    {
        m_model = Qwen3Model::load(TinyModel::folder());
        m_prompts = TinyModel::prompts();
        QCOMPARE(m_prompts.size(), size_t(3));
        QCOMPARE(m_model->config().headDim, 48);
        QCOMPARE(m_model->config().vocabSize, 283);
    }

    void dequantizedWeightsMatchBitForBit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("embedding, two groups per row") << QStringLiteral("model.embed_tokens");
        QTest::newRow("down projection, three groups per row") << QStringLiteral("model.layers.1.mlp.down_proj");
    }

    void dequantizedWeightsMatchBitForBit()
    {
        QFETCH(QString, name);
        const QuantizedMatrix &w = name.startsWith(QLatin1String("model.embed"))
            ? m_model->embedding() : m_model->layers()[1].down;
        QFile file(TinyModel::dataFolder() + QStringLiteral("/") + name + QStringLiteral(".f32"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = file.readAll();
        QCOMPARE(expected.size(), qsizetype(w.rows) * w.cols * 4);

        std::vector<float> row(w.cols), nibbleMajor(w.cols), fromKernel(w.cols);
        for (int r = 0; r < w.rows; ++r) {
            Kernels::dequantizeRow(w, r, row.data());
            QVERIFY2(std::memcmp(row.data(), expected.constData() + qsizetype(r) * w.cols * 4, w.cols * 4) == 0,
                     qPrintable(QStringLiteral("row %1").arg(r)));
            Kernels::toNibbleMajor(row.data(), w.cols, nibbleMajor.data());
            for (const Kernels::Set *set : kernelSets()) {
                set->dequantizeNibbleMajor(w, r, r + 1, fromKernel.data());
                QVERIFY2(std::memcmp(fromKernel.data(), nibbleMajor.data(), w.cols * 4) == 0,
                         qPrintable(QStringLiteral("%1 row %2").arg(QLatin1String(set->name)).arg(r)));
            }
        }
    }

    void matrixVectorProductOfEveryKernelSet_data()
    {
        QTest::addColumn<const Kernels::Set *>("set");
        for (const Kernels::Set *set : kernelSets())
            QTest::newRow(set->name) << set;
    }

    void matrixVectorProductOfEveryKernelSet()
    {
        QFETCH(const Kernels::Set *, set);
        for (const QuantizedMatrix *w : {&m_model->embedding(), &m_model->layers()[0].down, &m_model->layers()[0].k}) {
            std::vector<float> x(w->cols), prepared(w->cols), sums(w->cols / 64), out(w->rows), row(w->cols);
            QRandomGenerator random(11);
            for (float &v : x)
                v = static_cast<float>(random.generateDouble() * 2 - 1);
            set->prepare(x.data(), w->cols, prepared.data(), sums.data());
            set->matvec(*w, prepared.data(), sums.data(), out.data(), 0, w->rows);
            for (int r = 0; r < w->rows; ++r) {
                Kernels::dequantizeRow(*w, r, row.data());
                double exact = 0, magnitude = 0;
                for (int k = 0; k < w->cols; ++k) {
                    exact += double(row[k]) * x[k];
                    magnitude += std::abs(double(row[k]) * x[k]);
                }
                QVERIFY2(std::abs(out[r] - exact) <= 1e-5 * magnitude + 1e-6,
                         qPrintable(QStringLiteral("row %1: %2 vs %3").arg(r).arg(out[r]).arg(exact)));
            }
        }
        std::vector<float> a(37), b(37);
        for (int i = 0; i < 37; ++i) {
            a[i] = 0.5f * i;
            b[i] = 1.0f - 0.25f * i;
        }
        double exact = 0;
        for (int i = 0; i < 37; ++i)
            exact += double(a[i]) * b[i];
        QVERIFY(std::abs(set->dot(a.data(), b.data(), 37) - exact) < 1e-3);
        set->axpy(2.0f, a.data(), b.data(), 37);
        QCOMPARE(b[36], 1.0f - 9.0f + 36.0f);
    }

    void batchedProductOfEveryKernelSet_data()
    {
        QTest::addColumn<const Kernels::Set *>("set");
        QTest::addColumn<int>("count");
        for (const Kernels::Set *set : kernelSets()) {
            for (const int count : {1, 2, 13, 70})
                QTest::addRow("%s, batch of %d", set->name, count) << set << count;
        }
    }

    // Matrices of two, three and ten groups per row and rows that end inside a tile, run in two
    // blocks split inside a tile, into an output wider than the matrix: every value matches
    // a double-precision sum and nothing outside the blocks' rows is written. A batch
    // prepared piece by piece is laid out as the whole.
    void batchedProductOfEveryKernelSet()
    {
        QFETCH(const Kernels::Set *, set);
        QFETCH(int, count);
        const RandomMatrix wide(45, 640, 3);
        for (const QuantizedMatrix *w : {&m_model->embedding(), &m_model->layers()[0].down, &m_model->layers()[1].k, &wide.w}) {
            const int ldy = w->rows + 5;
            const int split = std::min(40, w->rows - 1);
            std::vector<float> x(size_t(count) * w->cols), packed(x.size()), row(w->cols);
            std::vector<float> y(size_t(count) * ldy, NAN);
            QRandomGenerator random(count);
            for (float &v : x)
                v = static_cast<float>(random.generateDouble() * 2 - 1);
            set->prepareBatch(x.data(), count, w->cols, packed.data());
            std::vector<float> inPieces(x.size());
            for (int first = 0; first < count; first += Kernels::batchPieceTokens) {
                const size_t at = size_t(first) * w->cols;
                set->prepareBatch(x.data() + at, std::min(Kernels::batchPieceTokens, count - first), w->cols,
                                  inPieces.data() + at);
            }
            QCOMPARE(inPieces, packed);
            set->gemm(*w, split, w->rows, packed.data(), count, y.data(), ldy);
            set->gemm(*w, 0, split, packed.data(), count, y.data(), ldy);
            for (int r = 0; r < w->rows; ++r) {
                Kernels::dequantizeRow(*w, r, row.data());
                for (int t = 0; t < count; ++t) {
                    double exact = 0, magnitude = 0;
                    for (int k = 0; k < w->cols; ++k) {
                        exact += double(row[k]) * x[size_t(t) * w->cols + k];
                        magnitude += std::abs(double(row[k]) * x[size_t(t) * w->cols + k]);
                    }
                    const float out = y[size_t(t) * ldy + r];
                    QVERIFY2(std::abs(out - exact) <= 1e-5 * magnitude + 1e-6,
                             qPrintable(QStringLiteral("%1 × %2, row %3, token %4: %5 vs %6")
                                            .arg(w->rows).arg(w->cols).arg(r).arg(t).arg(out).arg(exact)));
                }
            }
            for (int t = 0; t < count; ++t) {
                for (int r = w->rows; r < ldy; ++r)
                    QVERIFY2(std::isnan(y[size_t(t) * ldy + r]), qPrintable(QStringLiteral("token %1 column %2").arg(t).arg(r)));
            }
        }
    }

    void logitsMatchTheReference_data()
    {
        QTest::addColumn<const Kernels::Set *>("set");
        QTest::addColumn<int>("prompt");
        for (const Kernels::Set *set : kernelSets()) {
            for (int p = 0; p < 3; ++p)
                QTest::addRow("%s, prompt %d", set->name, p) << set << p;
        }
    }

    // Whole prompt in one batched pass, logits of every position.
    void logitsMatchTheReference()
    {
        QFETCH(const Kernels::Set *, set);
        QFETCH(int, prompt);
        const TinyModel::Prompt &p = m_prompts[prompt];
        ThreadPool pool(3);
        Qwen3Session session(*m_model, pool, *set);
        const std::vector<float> logits = session.appendAll(p.ids);
        for (size_t t = 0; t < p.ids.size(); ++t)
            QVERIFY2(worst(logits.data() + t * 283, p.logits[t], 2e-3, 2e-4) <= 1.0,
                     qPrintable(QStringLiteral("position %1").arg(t)));
        QCOMPARE(session.length(), int(p.ids.size()));
    }

    // Token by token through the cache: the positions continue from the cache length.
    void cachedDecodingMatchesTheReference()
    {
        for (const TinyModel::Prompt &p : m_prompts) {
            ThreadPool pool(2);
            Qwen3Session session(*m_model, pool);
            for (size_t t = 0; t < p.ids.size(); ++t) {
                const std::vector<float> logits = session.append({p.ids[t]});
                QVERIFY2(worst(logits.data(), p.logits[t], 2e-3, 2e-4) <= 1.0,
                         qPrintable(QStringLiteral("position %1").arg(t)));
            }
        }
    }

    void chunkedPrefillMatchesWholePrefill_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one token per pass") << 1;
        QTest::newRow("seven tokens per pass") << 7;
        QTest::newRow("sixteen tokens per pass") << 16;
    }

    void chunkedPrefillMatchesWholePrefill()
    {
        QFETCH(int, chunk);
        const std::vector<int> &ids = m_prompts[1].ids; // 40 tokens
        ThreadPool pool(4);
        Qwen3Session whole(*m_model, pool);
        Qwen3Session chunked(*m_model, pool);
        const std::vector<float> a = whole.appendAll(ids, 128);
        const std::vector<float> b = chunked.appendAll(ids, chunk);
        QVERIFY(worst(b.data(), a, 1e-3, 1e-4) <= 1.0);
        // After the prompt, both caches continue alike.
        const std::vector<float> next = chunked.append({5});
        QVERIFY(worst(next.data(), whole.append({5}), 1e-3, 1e-4) <= 1.0);
    }

    // A cache truncated to a prefix and extended again equals a fresh run of the whole.
    void truncatedCacheMatchesFreshRun()
    {
        const std::vector<int> &ids = m_prompts[1].ids;
        ThreadPool pool(4);
        Qwen3Session reused(*m_model, pool);
        reused.append(std::vector<int>(ids.begin(), ids.begin() + 30));
        reused.truncate(20);
        const std::vector<float> a = reused.append(std::vector<int>(ids.begin() + 20, ids.end()));
        Qwen3Session fresh(*m_model, pool);
        fresh.append(std::vector<int>(ids.begin(), ids.begin() + 20));
        const std::vector<float> b = fresh.append(std::vector<int>(ids.begin() + 20, ids.end()));
        QCOMPARE(a, b);
        QCOMPARE(reused.tokens(), ids);
    }

    // Room given back down to the kept positions loses none of them.
    void releasedCacheMatchesFreshRun()
    {
        const std::vector<int> &ids = m_prompts[1].ids;
        ThreadPool pool(4);
        Qwen3Session reused(*m_model, pool);
        reused.append(std::vector<int>(ids.begin(), ids.begin() + 30));
        reused.truncate(20);
        reused.release(0);
        QCOMPARE(reused.capacity(), 20);
        const std::vector<float> a = reused.append(std::vector<int>(ids.begin() + 20, ids.end()));
        Qwen3Session fresh(*m_model, pool);
        QCOMPARE(a, fresh.append(ids));
    }

    // Growth that runs out of memory halfway through the layers leaves the cache as it was: the
    // positions already there still read the same.
    void failedGrowthLeavesTheCacheAsItWas()
    {
        const std::vector<int> &ids = m_prompts[1].ids;
        ThreadPool pool(2);
        Qwen3Session session(*m_model, pool);
        session.append(std::vector<int>(ids.begin(), ids.begin() + 20));

        // Each layer's keys and values at this room take 64 MB; the address space is left room
        // for about two of the four.
        const ModelConfig &c = m_model->config();
        const int positions = int((64 << 20) / (sizeof(float) * c.kvHeads * c.headDim));
        rlimit before{};
        QVERIFY(getrlimit(RLIMIT_AS, &before) == 0);
        rlimit tight = before;
        tight.rlim_cur = rlim_t(virtualKilobytes()) * 1024 + (150 << 20);
        QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
        bool failed = false;
        try {
            session.reserve(positions);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        QVERIFY(setrlimit(RLIMIT_AS, &before) == 0);
        QVERIFY(failed);
        QCOMPARE(session.length(), 20);

        const std::vector<float> a = session.append(std::vector<int>(ids.begin() + 20, ids.end()));
        Qwen3Session fresh(*m_model, pool);
        QCOMPARE(a, fresh.append(ids));
    }

    // The work is split into the same pieces whatever the thread count, so the results are
    // identical to the bit.
    void oneThreadEqualsAllThreads()
    {
        const std::vector<int> &ids = m_prompts[1].ids;
        ThreadPool one(1);
        ThreadPool all(std::max(2, ThreadPool::physicalCores()));
        Qwen3Session a(*m_model, one);
        Qwen3Session b(*m_model, all);
        QCOMPARE(a.appendAll(ids, 16), b.appendAll(ids, 16));
        QCOMPARE(a.append({7}), b.append({7}));
    }

    // A header padded so the data starts on a 64-byte boundary is used in place; the odd
    // header of the tiny model is read into aligned memory. Both give the same logits.
    void alignedAndUnalignedDataGiveTheSameLogits()
    {
        QTemporaryDir dir;
        TinyModel::copyTo(dir.path());
        TinyModel::editHeader(dir.filePath(QStringLiteral("model.safetensors")), [](QByteArray &header) {
            while ((8 + header.size()) % 64 != 0)
                header.append(' ');
        });
        const auto aligned = Qwen3Model::load(dir.path());
        ThreadPool pool(2);
        Qwen3Session a(*aligned, pool);
        Qwen3Session b(*m_model, pool);
        QCOMPARE(a.appendAll(m_prompts[0].ids), b.appendAll(m_prompts[0].ids));
    }

    void idsOutsideTheVocabularyAreRefused()
    {
        ThreadPool pool(1);
        Qwen3Session session(*m_model, pool);
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, session.append({283}));
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, session.append({-1}));
        QCOMPARE(session.length(), 0);
    }
};

WENDLOW_TEST_MAIN(tst_Qwen3Forward)
#include "tst_Qwen3Forward.moc"
