#include "KernelSets.h"
#include "RandomMatrix.h"
#include "LanguageModel/Kernels.h"

#include <QRandomGenerator>
#include <QtTest>

#include <array>
#include <cmath>
#include <cstring>

// The integer kernel sets (avx2-integer, avx512-vnni) round inputs alike and add the same
// integer sums with the same float steps, so they give the same bits. Here those steps are
// written out one value at a time and every integer set this CPU runs must give their bits;
// where both sets run, they are also compared with each other.
namespace {

constexpr float roundedRange = 32639.0f;

// One group's inputs rounded to 16-bit integers with one scale, and the sum of the rounded values.
struct RoundedGroup
{
    std::array<int, 64> n{};
    float scale = 0;
    float sum = 0;
};

RoundedGroup roundGroup(const float *x)
{
    RoundedGroup group;
    float largest = 0;
    for (int k = 0; k < 64; ++k)
        largest = std::max(largest, std::fabs(x[k]));
    if (!(largest > 0))
        return group;
    const float inverse = roundedRange / largest;
    int total = 0;
    for (int k = 0; k < 64; ++k) {
        const float scaled = x[k] * inverse;
        group.n[k] = static_cast<int>(std::nearbyint(scaled)); // to nearest, even on ties
        total += group.n[k];
    }
    group.scale = largest / roundedRange;
    group.sum = group.scale * static_cast<float>(total);
    return group;
}

std::vector<RoundedGroup> roundInputs(const float *x, int cols)
{
    std::vector<RoundedGroup> groups;
    for (int g = 0; g < cols / 64; ++g)
        groups.push_back(roundGroup(x + g * 64));
    return groups;
}

int codeOf(const QuantizedMatrix &w, int r, int k)
{
    const unsigned char byte = w.rowPacked(r)[k / 2];
    return k % 2 ? byte >> 4 : byte & 0x0F;
}

// Σ q · n over elements first .. first + count - 1 of group g of row r.
int integerSum(const QuantizedMatrix &w, int r, int g, const RoundedGroup &x, int first, int count)
{
    int sum = 0;
    for (int k = first; k < first + count; ++k)
        sum += codeOf(w, r, g * 64 + k) * x.n[k];
    return sum;
}

// The matrix-vector product: 16 float lanes, lane 8·h + i holding the sums of elements
// 8·i .. 8·i + 7 of the groups 2q + h, then the bias terms 16 groups at a time, then the lanes
// added as the two halves, pairs, pairs of pairs and the two quarters.
float matvecRow(const QuantizedMatrix &w, int r, const std::vector<RoundedGroup> &x)
{
    const int groups = w.groups();
    float lanes[16] = {};
    for (int g = 0; g < groups; ++g) {
        const float scale = w.scale(r, g) * x[g].scale;
        for (int i = 0; i < 8; ++i) {
            float &lane = lanes[8 * (g % 2) + i];
            lane = std::fma(static_cast<float>(integerSum(w, r, g, x[g], 8 * i, 8)), scale, lane);
        }
    }
    if (groups % 2) {
        for (int i = 8; i < 16; ++i)
            lanes[i] = std::fma(0.0f, 0.0f, lanes[i]);
    }
    for (int c = 0; c < groups; c += 16) {
        for (int l = 0; l < 16; ++l) {
            const bool present = c + l < groups;
            lanes[l] = std::fma(present ? w.bias(r, c + l) : 0.0f, present ? x[c + l].sum : 0.0f, lanes[l]);
        }
    }
    float folded[8];
    for (int i = 0; i < 8; ++i)
        folded[i] = lanes[i] + lanes[i + 8];
    return ((folded[0] + folded[1]) + (folded[2] + folded[3])) + ((folded[4] + folded[5]) + (folded[6] + folded[7]));
}

// The batched product: one float sum per output, a group at a time, the product of the group's
// integer sum and then its bias term.
float gemmRow(const QuantizedMatrix &w, int r, const std::vector<RoundedGroup> &x)
{
    float sum = 0;
    for (int g = 0; g < w.groups(); ++g) {
        sum = std::fma(static_cast<float>(integerSum(w, r, g, x[g], 0, 64)), w.scale(r, g) * x[g].scale, sum);
        sum = std::fma(w.bias(r, g), x[g].sum, sum);
    }
    return sum;
}

// Inputs from -1 to 1, and in some groups all zero, a millionth as large, or one value far
// larger than the rest; ties of the rounding (values of half a step) among them.
std::vector<float> inputs(int count, int cols, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<float> x(size_t(count) * cols);
    for (float &v : x)
        v = static_cast<float>(random.generateDouble() * 2 - 1);
    for (int t = 0; t < count; ++t) {
        for (int g = 0; g < cols / 64; ++g) {
            float *group = x.data() + size_t(t) * cols + g * 64;
            switch ((g + t) % 5) {
            case 1: std::fill(group, group + 64, 0.0f); break;
            case 2: for (int k = 0; k < 64; ++k) group[k] *= 1e-6f; break;
            case 3: group[7] = 1000.0f; break;
            case 4:
                group[0] = roundedRange; // a step of one: halves of a step are exact ties
                group[1] = 2.5f;
                group[2] = -3.5f;
                break;
            default: break;
            }
        }
    }
    return x;
}

enum class Product { OneToken, SeveralTokens, Batch };

} // namespace
Q_DECLARE_METATYPE(Product)

class tst_IntegerKernels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integerSetsFollowOneOrderOfFloatSteps_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<Product>("product");
        QTest::addColumn<int>("cols");
        const std::vector<KernelSet> sets = {
            {"avx2-integer", Kernels::avx2Integer(), "this CPU lacks AVX2 or FMA"},
            {"avx512-vnni", Kernels::avx512Vnni(), "this CPU lacks AVX-512 F, BW, DQ, VL or VNNI"},
        };
        for (const KernelSet &set : sets) {
            // Two groups, an odd number, a pair and more, past 16 groups (the bias terms' steps),
            // and the model's 2560 columns.
            for (const int cols : {128, 192, 640, 1216, 2560}) {
                QTest::addRow("%s, one token, %d columns", set.name, cols) << set << Product::OneToken << cols;
                QTest::addRow("%s, five tokens, %d columns", set.name, cols) << set << Product::SeveralTokens << cols;
                QTest::addRow("%s, batch of 13, %d columns", set.name, cols) << set << Product::Batch << cols;
            }
        }
    }

    // Every output of 45 rows (whole blocks of rows and the rows after them, a tile and a part)
    // has the bits of the steps above.
    void integerSetsFollowOneOrderOfFloatSteps()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(Product, product);
        QFETCH(int, cols);
        const int rows = 45;
        const int count = product == Product::OneToken ? 1 : product == Product::SeveralTokens ? 5 : 13;
        const RandomMatrix m(rows, cols, quint32(cols));
        const std::vector<float> x = inputs(count, cols, quint32(count * cols));
        const size_t tokenBytes = set->preparedBytes(cols);
        std::vector<unsigned char> prepared(count * tokenBytes);
        std::vector<float> y(size_t(count) * rows);
        if (product == Product::Batch) {
            set->prepareBatch(x.data(), count, cols, prepared.data());
            set->gemm(m.w, 0, rows, prepared.data(), count, y.data(), rows);
        } else {
            for (int t = 0; t < count; ++t)
                set->prepare(x.data() + size_t(t) * cols, cols, prepared.data() + t * tokenBytes);
            if (product == Product::OneToken)
                set->matvec(m.w, prepared.data(), y.data(), 0, rows);
            else
                set->matvecTokens(m.w, prepared.data(), count, y.data(), rows, 0, rows);
        }
        for (int t = 0; t < count; ++t) {
            const std::vector<RoundedGroup> rounded = roundInputs(x.data() + size_t(t) * cols, cols);
            for (int r = 0; r < rows; ++r) {
                const float expected
                    = product == Product::Batch ? gemmRow(m.w, r, rounded) : matvecRow(m.w, r, rounded);
                const float actual = y[size_t(t) * rows + r];
                QVERIFY2(std::memcmp(&actual, &expected, sizeof(float)) == 0,
                         qPrintable(QStringLiteral("token %1, row %2: %3 instead of %4")
                                        .arg(t)
                                        .arg(r)
                                        .arg(double(actual), 0, 'g', 9)
                                        .arg(double(expected), 0, 'g', 9)));
            }
        }
    }

    void avx2IntegerGivesTheBitsOfAvx512Vnni_data()
    {
        QTest::addColumn<int>("cols");
        for (const int cols : {192, 2560})
            QTest::addRow("%d columns", cols) << cols;
    }

    // Where both sets run: the same prepared inputs, one token's and a batch's, and the same
    // products of each.
    void avx2IntegerGivesTheBitsOfAvx512Vnni()
    {
        QFETCH(int, cols);
        const Kernels::Set *avx2 = Kernels::avx2Integer(), *vnni = Kernels::avx512Vnni();
        if (!vnni || !avx2)
            QSKIP("this CPU lacks AVX-512 VNNI: both sets are held to the same steps by "
                  "integerSetsFollowOneOrderOfFloatSteps");
        const int rows = 45, count = 13;
        const RandomMatrix m(rows, cols, 31);
        const std::vector<float> x = inputs(count, cols, 37);
        QCOMPARE(avx2->preparedBytes(cols), vnni->preparedBytes(cols));
        const size_t tokenBytes = vnni->preparedBytes(cols);
        const auto products = [&](const Kernels::Set *set, std::vector<unsigned char> &one,
                                  std::vector<unsigned char> &batch) {
            std::vector<float> y(size_t(count + 1) * rows);
            one.assign(tokenBytes, 0);
            batch.assign(count * tokenBytes, 0);
            set->prepare(x.data(), cols, one.data());
            set->matvec(m.w, one.data(), y.data(), 0, rows);
            set->prepareBatch(x.data(), count, cols, batch.data());
            set->gemm(m.w, 0, rows, batch.data(), count, y.data() + rows, rows);
            return y;
        };
        std::vector<unsigned char> oneOfAvx2, batchOfAvx2, oneOfVnni, batchOfVnni;
        const std::vector<float> ofAvx2 = products(avx2, oneOfAvx2, batchOfAvx2);
        const std::vector<float> ofVnni = products(vnni, oneOfVnni, batchOfVnni);
        QCOMPARE(oneOfAvx2, oneOfVnni);
        QCOMPARE(batchOfAvx2, batchOfVnni);
        QVERIFY(std::memcmp(ofAvx2.data(), ofVnni.data(), sizeof(float) * ofAvx2.size()) == 0);
    }
};

QTEST_GUILESS_MAIN(tst_IntegerKernels)
#include "tst_IntegerKernels.moc"
