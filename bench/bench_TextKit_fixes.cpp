// Exact fixes on a long dictation: every finished dictation and every transcribed file passes
// through ExactFixes::apply, and an import may bring thousands of fixes.
#include "TextKit/ExactFixes.h"
#include "TextKit/FoldedText.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

const QStringList &commonWords()
{
    static const QStringList words = QStringLiteral(
        "the of and to in is you that it he was for on are as with his they at be this have from "
        "or one had by word but not what all were we when your can said there use an each which "
        "she do how their if will up other about out many then them these so some her would make "
        "like him into time has look two more write go see number no way could people my than "
        "first water been call who oil its now find long down day did get come made may part "
        "café naïve résumé Zürich Øresund straße")
                                             .split(QLatin1Char(' '));
    return words;
}

// Made-up mis-hearings: "wendlo3", "kubernetis17", ... none of them an ordinary word.
QString heardForm(int i)
{
    static const QStringList stems = {u"wendlo"_qs, u"kubernetis"_qs, u"postgress"_qs, u"jason"_qs,
                                      u"sequel lite"_qs, u"pie torch"_qs, u"num pie"_qs, u"teh"_qs};
    return stems[i % stems.size()] + QString::number(i);
}

QList<ExactFixes::Rule> fixes(int count)
{
    QList<ExactFixes::Rule> rules;
    for (int i = 0; i < count; ++i)
        rules.append({{heardForm(i), heardForm(i).toUpper() + u"X"_qs}, u"Fixed"_qs + QString::number(i)});
    return rules;
}

// About one word in fifty is a heard form of one of the first hundred fixes.
QString dictation(int words)
{
    QRandomGenerator random(42);
    QStringList out;
    for (int i = 0; i < words; ++i) {
        if (random.bounded(50) == 0)
            out.append(heardForm(random.bounded(100)));
        else
            out.append(commonWords()[random.bounded(commonWords().size())]);
        if (random.bounded(12) == 0)
            out.last() += u'.';
    }
    return out.join(QLatin1Char(' '));
}

void BM_ExactFixes(benchmark::State &state)
{
    const QList<ExactFixes::Rule> rules = fixes(int(state.range(0)));
    const QString text = dictation(int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ExactFixes::apply(rules, text));
}

void BM_FoldedText(benchmark::State &state)
{
    const QString text = dictation(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(FoldedText(text).size());
}

} // namespace

BENCHMARK(BM_ExactFixes)->Args({200, 9000})->Args({5000, 9000})->Args({200, 50})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldedText)->Arg(9000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
