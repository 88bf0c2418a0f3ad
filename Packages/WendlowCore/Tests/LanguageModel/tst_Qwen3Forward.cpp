#include "KernelSets.h"
#include "RandomMatrix.h"
#include "LanguageModel/Kernels.h"
#include "LanguageModel/LanguageModelError.h"
#include "LanguageModel/Qwen3Model.h"
#include "LanguageModel/Qwen3Session.h"
#include "LanguageModel/RowBlocks.h"
#include "LanguageModel/ThreadPool.h"
#include "TinyModel.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <new>
#include <string>
#include <sys/resource.h>
#include <cmath>
#include <cstring>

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

// Whether the set rounds its inputs to 16-bit integers, group by group, before multiplying.
bool roundsInputs(const Kernels::Set *set)
{
    return set == Kernels::avx512Vnni() || set == Kernels::avx2Integer();
}

// The error a set may make on Σ_k w_k · x_k against the double-precision sum. The float sets
// only round their float32 products and sums: 1e-5 of Σ |w_k · x_k|. The integer sets first
// round each group's inputs to steps of max |x| / 32639, so each input is off by at most half
// a step, and the sum by at most Σ_k |w_k| · step / 2 more.
double allowedError(const Kernels::Set *set, const float *w, const float *x, int cols)
{
    double magnitude = 0, rounding = 0;
    for (int g = 0; g < cols / 64; ++g) {
        double maximum = 0, weights = 0;
        for (int k = g * 64; k < (g + 1) * 64; ++k) {
            magnitude += std::abs(double(w[k]) * x[k]);
            maximum = std::max(maximum, std::abs(double(x[k])));
            weights += std::abs(double(w[k]));
        }
        rounding += weights * maximum / (2 * 32639.0);
    }
    return 1e-5 * magnitude + 1e-6 + (roundsInputs(set) ? rounding * (1 + 1e-5) : 0.0);
}

// The logit tolerance of a set: absolute, and relative to the reference logit. The float sets
// round float32 products and sums only. The integer sets round every product's inputs to
// steps of max |x| / 32639 per group: about 2.5e-5 of a product's size as a root mean square,
// which reaches these logits (up to 127) as errors of up to 0.014, so ten times the float
// sets' absolute tolerance leaves a margin of 1.4 before the relative term.
struct Tolerance
{
    double absolute;
    double relative;
};
Tolerance logitTolerance(const Kernels::Set *set)
{
    return roundsInputs(set) ? Tolerance{0.02, 2e-4} : Tolerance{2e-3, 2e-4};
}

// Two ways through the model (token by token or batched) differ by float32 rounding only. With
// rounded inputs, a difference of a step in one layer's outputs makes the next layer round
// differently, so there the ways agree to the set's logit tolerance only.
Tolerance pathTolerance(const Kernels::Set *set)
{
    return roundsInputs(set) ? logitTolerance(set) : Tolerance{1e-3, 1e-4};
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
            // The sets this CPU cannot run are named by the skipped rows of the tests below.
            for (const KernelSet &kernels : everyKernelSet()) {
                if (!kernels.set)
                    continue;
                kernels.set->dequantizeNibbleMajor(w, r, r + 1, fromKernel.data());
                QVERIFY2(std::memcmp(fromKernel.data(), nibbleMajor.data(), w.cols * 4) == 0,
                         qPrintable(QStringLiteral("%1 row %2").arg(QLatin1String(kernels.name)).arg(r)));
            }
        }
    }

    void matrixVectorProductOfEveryKernelSet_data()
    {
        QTest::addColumn<KernelSet>("set");
        for (const KernelSet &set : everyKernelSet())
            QTest::newRow(set.name) << set;
    }

    void matrixVectorProductOfEveryKernelSet()
    {
        QFETCH_KERNEL_SET(set);
        const RandomMatrix wide(45, 640, 5);
        for (const QuantizedMatrix *w : {&m_model->embedding(), &m_model->layers()[0].down, &m_model->layers()[0].k, &wide.w}) {
            std::vector<float> x(w->cols), out(w->rows), row(w->cols);
            std::vector<unsigned char> prepared(set->preparedBytes(w->cols));
            QRandomGenerator random(11);
            for (float &v : x)
                v = static_cast<float>(random.generateDouble() * 2 - 1);
            set->prepare(x.data(), w->cols, prepared.data());
            set->matvec(*w, prepared.data(), out.data(), 0, w->rows);
            for (int r = 0; r < w->rows; ++r) {
                Kernels::dequantizeRow(*w, r, row.data());
                double exact = 0;
                for (int k = 0; k < w->cols; ++k)
                    exact += double(row[k]) * x[k];
                QVERIFY2(std::abs(out[r] - exact) <= allowedError(set, row.data(), x.data(), w->cols),
                         qPrintable(QStringLiteral("%1 × %2, row %3: %4 vs %5")
                                        .arg(w->rows).arg(w->cols).arg(r).arg(out[r]).arg(exact)));
            }
        }
    }

    void attentionProductsOfEveryKernelSet_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("dim");
        QTest::addColumn<int>("positions");
        for (const KernelSet &set : everyKernelSet()) {
            QTest::addRow("%s, 4 heads of 128, 37 positions", set.name) << set << 4 << 128 << 37;
            QTest::addRow("%s, 2 heads of 48, 1 position", set.name) << set << 2 << 48 << 1;
            // Heads beyond a multiple of four, dimensions beyond a multiple of the vector width.
            QTest::addRow("%s, 7 heads of 44, 19 positions", set.name) << set << 7 << 44 << 19;
        }
    }

    // Scores of several query heads against a run of keys, and the weighted sums of the values,
    // against double-precision sums; nothing is written past a row's positions or heads.
    void attentionProductsOfEveryKernelSet()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, group);
        QFETCH(int, dim);
        QFETCH(int, positions);
        QRandomGenerator random(uint(group * dim + positions));
        const auto values = [&](size_t n) {
            std::vector<float> v(n);
            for (float &x : v)
                x = float(random.generateDouble() * 2 - 1);
            return v;
        };
        const std::vector<float> q = values(size_t(group) * dim), keys = values(size_t(positions) * dim);
        const std::vector<float> vs = values(size_t(positions) * dim), weights = values(size_t(group) * (positions + 3));
        const int stride = positions + 3;
        std::vector<float> scores(size_t(group) * stride, NAN), out(size_t(group) * dim + 5, NAN);
        set->scores(q.data(), group, keys.data(), positions, dim, 0.25f, scores.data(), stride);
        set->weightedSum(weights.data(), stride, group, vs.data(), positions, dim, out.data());
        for (int g = 0; g < group; ++g) {
            for (int p = 0; p < positions; ++p) {
                double exact = 0;
                for (int i = 0; i < dim; ++i)
                    exact += double(q[g * dim + i]) * keys[size_t(p) * dim + i];
                QVERIFY2(std::abs(scores[g * stride + p] - 0.25 * exact) <= 1e-5 * dim,
                         qPrintable(QStringLiteral("score of head %1 at %2").arg(g).arg(p)));
            }
            for (int p = positions; p < stride; ++p)
                QVERIFY(std::isnan(scores[g * stride + p]));
            for (int i = 0; i < dim; ++i) {
                double exact = 0;
                for (int p = 0; p < positions; ++p)
                    exact += double(weights[g * stride + p]) * vs[size_t(p) * dim + i];
                QVERIFY2(std::abs(out[g * dim + i] - exact) <= 1e-5 * positions,
                         qPrintable(QStringLiteral("sum of head %1 at %2").arg(g).arg(i)));
            }
        }
        for (int i = group * dim; i < int(out.size()); ++i)
            QVERIFY(std::isnan(out[i]));
    }

    void softmaxAndSiluOfEveryKernelSet_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("n");
        for (const KernelSet &set : everyKernelSet()) {
            QTest::addRow("%s, 1 value", set.name) << set << 1;
            QTest::addRow("%s, 37 values", set.name) << set << 37;
            QTest::addRow("%s, 509 values", set.name) << set << 509;
        }
    }

    // Against double precision over inputs from -120 to 120, where exp under- and overflows
    // float32: softmax weights within 1e-6 of the largest, silu within 1e-6 relative.
    void softmaxAndSiluOfEveryKernelSet()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, n);
        QRandomGenerator random(static_cast<quint32>(n));
        std::vector<float> x(n), up(n);
        for (int i = 0; i < n; ++i) {
            x[i] = float(random.generateDouble() * 240 - 120);
            up[i] = float(random.generateDouble() * 2 - 1);
        }
        x[n / 2] = 0;
        std::vector<float> weights = x, gate = x;
        set->softmax(weights.data(), n);
        set->gatedSilu(gate.data(), up.data(), n);
        const double top = *std::max_element(x.begin(), x.end());
        double total = 0;
        for (const float v : x)
            total += std::exp(double(v) - top);
        for (int i = 0; i < n; ++i) {
            QVERIFY2(std::abs(weights[i] - std::exp(double(x[i]) - top) / total) <= 1e-6,
                     qPrintable(QStringLiteral("weight %1 of %2").arg(i).arg(x[i])));
            const double silu = double(x[i]) / (1 + std::exp(-double(x[i]))) * up[i];
            QVERIFY2(std::abs(gate[i] - silu) <= 1e-6 * std::abs(silu) + 1e-30,
                     qPrintable(QStringLiteral("silu of %1: %2 vs %3").arg(x[i]).arg(gate[i]).arg(silu)));
        }
    }

    void batchedProductOfEveryKernelSet_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("count");
        for (const KernelSet &set : everyKernelSet()) {
            for (const int count : {1, 2, 13, 70})
                QTest::addRow("%s, batch of %d", set.name, count) << set << count;
        }
    }

    // Matrices of two, three and ten groups per row and rows that end inside a tile, run in two
    // blocks split inside a tile, into an output wider than the matrix: every value matches
    // a double-precision sum and nothing outside the blocks' rows is written. A batch
    // prepared piece by piece is laid out as the whole.
    void batchedProductOfEveryKernelSet()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, count);
        const RandomMatrix wide(45, 640, 3);
        for (const QuantizedMatrix *w : {&m_model->embedding(), &m_model->layers()[0].down, &m_model->layers()[1].k, &wide.w}) {
            const int ldy = w->rows + 5;
            const int split = std::min(40, w->rows - 1);
            const size_t tokenBytes = set->preparedBytes(w->cols);
            std::vector<float> x(size_t(count) * w->cols), row(w->cols);
            std::vector<unsigned char> packed(count * tokenBytes);
            std::vector<float> y(size_t(count) * ldy, NAN);
            QRandomGenerator random(count);
            for (float &v : x)
                v = static_cast<float>(random.generateDouble() * 2 - 1);
            set->prepareBatch(x.data(), count, w->cols, packed.data());
            std::vector<unsigned char> inPieces(packed.size());
            for (int first = 0; first < count; first += Kernels::batchPieceTokens) {
                set->prepareBatch(x.data() + size_t(first) * w->cols, std::min(Kernels::batchPieceTokens, count - first),
                                  w->cols, inPieces.data() + first * tokenBytes);
            }
            QCOMPARE(inPieces, packed); // both start zeroed, so room a form leaves unused compares too
            set->gemm(*w, split, w->rows, packed.data(), count, y.data(), ldy);
            set->gemm(*w, 0, split, packed.data(), count, y.data(), ldy);
            for (int r = 0; r < w->rows; ++r) {
                Kernels::dequantizeRow(*w, r, row.data());
                for (int t = 0; t < count; ++t) {
                    const float *input = x.data() + size_t(t) * w->cols;
                    double exact = 0;
                    for (int k = 0; k < w->cols; ++k)
                        exact += double(row[k]) * input[k];
                    const float out = y[size_t(t) * ldy + r];
                    QVERIFY2(std::abs(out - exact) <= allowedError(set, row.data(), input, w->cols),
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

    void productsInTheBlocksOfARunGiveTheSameBits_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("count");
        for (const KernelSet &set : everyKernelSet()) {
            for (const int count : {1, 13, 70})
                QTest::addRow("%s, %d tokens", set.name, count) << set << count;
        }
    }

    // The blocks a parallel run cuts (RowBlocks, for 15 threads, in the multiples the session
    // uses: 16 rows for one token, 64 for a batch) give the bits of the whole product.
    void productsInTheBlocksOfARunGiveTheSameBits()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, count);
        const RandomMatrix m(1200, 640, 9);
        const std::vector<RowBlocks::Block> blocks
            = RowBlocks::plan({{0, 0, m.w.rows, m.w.cols}}, 15, count == 1 ? 16 : 64);
        QVERIFY(blocks.size() > 2);
        std::vector<float> x(size_t(count) * m.w.cols);
        QRandomGenerator random(static_cast<quint32>(count));
        for (float &v : x)
            v = float(random.generateDouble() * 2 - 1);
        std::vector<unsigned char> prepared(count * set->preparedBytes(m.w.cols));
        if (count == 1)
            set->prepare(x.data(), m.w.cols, prepared.data());
        else
            set->prepareBatch(x.data(), count, m.w.cols, prepared.data());
        const auto multiply = [&](int begin, int end, float *y) {
            if (count == 1)
                set->matvec(m.w, prepared.data(), y, begin, end);
            else
                set->gemm(m.w, begin, end, prepared.data(), count, y, m.w.rows);
        };
        std::vector<float> whole(size_t(count) * m.w.rows), inBlocks(whole.size());
        multiply(0, m.w.rows, whole.data());
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b)
            multiply(b->begin, b->end, inBlocks.data());
        QVERIFY(std::memcmp(whole.data(), inBlocks.data(), sizeof(float) * whole.size()) == 0);
    }

    void matrixVectorProductOfSeveralTokens_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("count");
        for (const KernelSet &set : everyKernelSet()) {
            for (const int count : {2, 5, 17})
                QTest::addRow("%s, %d tokens", set.name, count) << set << count;
        }
    }

    // Every token's row gives the bits of the one-token product, for rows split anywhere, into
    // an output wider than the matrix, nothing written outside the rows.
    void matrixVectorProductOfSeveralTokens()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, count);
        for (const QuantizedMatrix *w : {&m_model->embedding(), &m_model->layers()[0].down, &m_model->layers()[1].k}) {
            const int ldy = w->rows + 3;
            const size_t tokenBytes = set->preparedBytes(w->cols);
            std::vector<float> x(size_t(count) * w->cols);
            QRandomGenerator random(static_cast<quint32>(count));
            for (float &v : x)
                v = float(random.generateDouble() * 2 - 1);
            std::vector<unsigned char> prepared(count * tokenBytes);
            for (int t = 0; t < count; ++t)
                set->prepare(x.data() + size_t(t) * w->cols, w->cols, prepared.data() + t * tokenBytes);
            std::vector<float> y(size_t(count) * ldy, NAN), alone(w->rows);
            const int split = std::min(w->rows - 1, 37);
            set->matvecTokens(*w, prepared.data(), count, y.data(), ldy, split, w->rows);
            set->matvecTokens(*w, prepared.data(), count, y.data(), ldy, 0, split);
            for (int t = 0; t < count; ++t) {
                set->matvec(*w, prepared.data() + t * tokenBytes, alone.data(), 0, w->rows);
                QVERIFY2(std::memcmp(alone.data(), y.data() + size_t(t) * ldy, sizeof(float) * w->rows) == 0,
                         qPrintable(QStringLiteral("%1 × %2, token %3").arg(w->rows).arg(w->cols).arg(t)));
                for (int r = w->rows; r < ldy; ++r)
                    QVERIFY(std::isnan(y[size_t(t) * ldy + r]));
            }
        }
    }

    void errorAgainstDoubleSums_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("count");
        for (const KernelSet &set : everyKernelSet()) {
            QTest::addRow("%s, one token", set.name) << set << 1;
            QTest::addRow("%s, 70 tokens", set.name) << set << 70;
        }
    }

    // The error of each set's products on a model-shaped matrix (2560 columns) with normally
    // distributed inputs, against double-precision sums of the same weights and inputs, as a
    // root mean square relative to that of the sums. The float sets are off by up to 1e-6 (their
    // batched products add each output's 2560 products one after another in one float32 sum).
    // Inputs rounded to steps of max |x| / 32639 per group (max |x| about 2.5 σ for
    // 64 normal values) are off by step / √12 ≈ 2.2e-5 σ each, and so is the product.
    void errorAgainstDoubleSums()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, count);
        const int rows = 64, cols = 2560;
        const RandomMatrix m(rows, cols, 17);
        QRandomGenerator random(23);
        std::vector<float> x(size_t(count) * cols);
        for (float &v : x) // Box–Muller
            v = float(std::sqrt(-2 * std::log(1 - random.generateDouble())) * std::cos(2 * M_PI * random.generateDouble()));
        std::vector<unsigned char> prepared(count * set->preparedBytes(cols));
        std::vector<float> y(size_t(count) * rows);
        if (count == 1) {
            set->prepare(x.data(), cols, prepared.data());
            set->matvec(m.w, prepared.data(), y.data(), 0, rows);
        } else {
            set->prepareBatch(x.data(), count, cols, prepared.data());
            set->gemm(m.w, 0, rows, prepared.data(), count, y.data(), rows);
        }
        double squaredError = 0, squaredSum = 0, worstShare = 0;
        std::vector<float> row(cols);
        for (int r = 0; r < rows; ++r) {
            Kernels::dequantizeRow(m.w, r, row.data());
            for (int t = 0; t < count; ++t) {
                double exact = 0, magnitude = 0;
                for (int k = 0; k < cols; ++k) {
                    exact += double(row[k]) * x[size_t(t) * cols + k];
                    magnitude += std::abs(double(row[k]) * x[size_t(t) * cols + k]);
                }
                const double error = y[size_t(t) * rows + r] - exact;
                squaredError += error * error;
                squaredSum += exact * exact;
                worstShare = std::max(worstShare, std::abs(error) / magnitude);
            }
        }
        const double relative = std::sqrt(squaredError / squaredSum);
        qInfo("%s: error %.2g of the sums (root mean square), at most %.2g of Σ |w·x|", set->name, relative, worstShare);
        QVERIFY(relative <= (roundsInputs(set) ? 5e-5 : 2e-6));
    }

    void logitsMatchTheReference_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("prompt");
        for (const KernelSet &set : everyKernelSet()) {
            for (int p = 0; p < 3; ++p)
                QTest::addRow("%s, prompt %d", set.name, p) << set << p;
        }
    }

    // Whole prompt in one batched pass, logits of every position.
    void logitsMatchTheReference()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, prompt);
        const TinyModel::Prompt &p = m_prompts[prompt];
        ThreadPool pool(3);
        Qwen3Session session(*m_model, pool, *set);
        const std::vector<float> logits = session.appendAll(p.ids);
        const Tolerance tolerance = logitTolerance(set);
        for (size_t t = 0; t < p.ids.size(); ++t)
            QVERIFY2(worst(logits.data() + t * 283, p.logits[t], tolerance.absolute, tolerance.relative) <= 1.0,
                     qPrintable(QStringLiteral("position %1").arg(t)));
        QCOMPARE(session.length(), int(p.ids.size()));
    }

    void cachedDecodingMatchesTheReference_data()
    {
        QTest::addColumn<KernelSet>("set");
        for (const KernelSet &set : everyKernelSet())
            QTest::newRow(set.name) << set;
    }

    // Token by token through the cache: the positions continue from the cache length.
    void cachedDecodingMatchesTheReference()
    {
        QFETCH_KERNEL_SET(set);
        const Tolerance tolerance = logitTolerance(set);
        for (const TinyModel::Prompt &p : m_prompts) {
            ThreadPool pool(2);
            Qwen3Session session(*m_model, pool, *set);
            for (size_t t = 0; t < p.ids.size(); ++t) {
                const std::vector<float> logits = session.append({p.ids[t]});
                QVERIFY2(worst(logits.data(), p.logits[t], tolerance.absolute, tolerance.relative) <= 1.0,
                         qPrintable(QStringLiteral("position %1").arg(t)));
            }
        }
    }

    void greedyTokensOfEveryKernelSet_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("prompt");
        for (const KernelSet &set : everyKernelSet()) {
            for (int p = 0; p < 3; ++p)
                QTest::addRow("%s, prompt %d", set.name, p) << set << p;
        }
    }

    // The reference's greedy continuation (ids without a token never chosen, up to and
    // including a stop id), with the prompt in one batched pass and the reply token by token.
    void greedyTokensOfEveryKernelSet()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, prompt);
        const TinyModel::Prompt &p = m_prompts[prompt];
        const QList<int> stops = TinyModel::reference().value(QLatin1String("stop_ids")).toVariant().value<QList<int>>();
        ThreadPool pool(3);
        Qwen3Session session(*m_model, pool, *set);
        std::vector<float> logits = session.append(p.ids);
        std::vector<int> tokens;
        while (tokens.size() < p.greedy.size()) {
            const int next = int(std::max_element(logits.begin(), logits.begin() + TinyModel::tokenCount()) - logits.begin());
            tokens.push_back(next);
            if (stops.contains(next))
                break;
            logits = session.append({next});
        }
        QCOMPARE(tokens, p.greedy);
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
        const Tolerance tolerance = pathTolerance(&Kernels::best());
        QVERIFY(worst(b.data(), a, tolerance.absolute, tolerance.relative) <= 1.0);
        // After the prompt, both caches continue alike.
        const std::vector<float> next = chunked.append({5});
        QVERIFY(worst(next.data(), whole.append({5}), tolerance.absolute, tolerance.relative) <= 1.0);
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

    void passesOfSingleTokensOnEveryThreadCount_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("threads");
        for (const KernelSet &set : everyKernelSet()) {
            for (const int threads : {2, 3, 8})
                QTest::addRow("%s, %d threads", set.name, threads) << set << threads;
        }
    }

    // Passes of one token and stepwise passes attend in the run that multiplies q, k and v, each
    // group of heads as soon as its rows are done: the same bits as on one thread, in every
    // kernel set.
    void passesOfSingleTokensOnEveryThreadCount()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, threads);
        const std::vector<int> &ids = m_prompts[1].ids;
        const std::vector<int> prompt(ids.begin(), ids.begin() + 30), rest(ids.begin() + 30, ids.end());
        ThreadPool one(1);
        ThreadPool many(threads);
        Qwen3Session a(*m_model, one, *set);
        Qwen3Session b(*m_model, many, *set);
        QCOMPARE(a.append(prompt), b.append(prompt));
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(a.append({ids[round]}), b.append({ids[round]}));
            QCOMPARE(a.appendStepwise(rest), b.appendStepwise(rest));
            a.truncate(a.length() - int(rest.size()));
            b.truncate(b.length() - int(rest.size()));
        }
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
