#include "KernelSets.h"
#include "LanguageModel/CopyProposer.h"
#include "LanguageModel/GreedyDecoder.h"
#include "LanguageModel/LanguageModelError.h"
#include "LanguageModel/Qwen3Model.h"
#include "LanguageModel/Qwen3Session.h"
#include "LanguageModel/ThreadPool.h"
#include "LanguageModel/Tokenizer.h"
#include "LanguageModel/TokenKeys.h"
#include "TinyModel.h"

#include "TestEnvironment.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

constexpr int maxDraft = 8;

const GreedyDecoder &tinyDecoder()
{
    static const GreedyDecoder decoder = [] {
        const QJsonObject reference = TinyModel::reference();
        std::vector<bool> usable(283, false);
        for (int id = 0; id < reference.value(QLatin1String("token_count")).toInt(); ++id)
            usable[id] = true;
        QList<int> stops;
        for (const QJsonValue id : reference.value(QLatin1String("stop_ids")).toArray())
            stops.append(id.toInt());
        return GreedyDecoder(usable, stops);
    }();
    return decoder;
}

// A prompt whose greedy reply changes its token often (the tiny random model mostly repeats one).
std::vector<int> variedPrompt()
{
    QRandomGenerator random(67);
    std::vector<int> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(int(random.bounded(276)));
    return ids;
}

// Proposes the tokens of a script that follow the reply's length: the plain reply, spoiled at
// some places, or cut.
class ScriptProposer final : public DraftProposer
{
public:
    explicit ScriptProposer(std::vector<int> script, int calls = -1) : m_script(std::move(script)), m_calls(calls) {}

    std::vector<int> propose(const std::vector<int> &reply, int count) override
    {
        if (m_calls == 0 || reply.size() >= m_script.size())
            return {};
        --m_calls;
        const auto from = m_script.begin() + std::ptrdiff_t(reply.size());
        return std::vector<int>(from, from + std::min<std::ptrdiff_t>(count, m_script.end() - from));
    }

private:
    std::vector<int> m_script;
    int m_calls; // proposals it still makes; -1: every time
};

struct Decoded
{
    std::unique_ptr<Qwen3Session> session;
    GreedyDecoder::Reply reply;
};

Decoded decode(const Qwen3Model &model, ThreadPool &pool, const Kernels::Set &set, const std::vector<int> &prompt,
               int maxTokens, DraftProposer *proposer = nullptr)
{
    Decoded d{std::make_unique<Qwen3Session>(model, pool, set), {}};
    const std::vector<float> logits = d.session->append(prompt);
    d.reply = tinyDecoder().decode(*d.session, logits, maxTokens, proposer, proposer ? maxDraft : 0);
    return d;
}

// The same positions, tokens and cached keys and values, to the bit.
bool sameCache(const Qwen3Session &a, const Qwen3Session &b)
{
    if (a.length() != b.length() || a.tokens() != b.tokens())
        return false;
    const KVCache &x = a.cache(), &y = b.cache();
    for (int l = 0; l < x.layers(); ++l) {
        for (int h = 0; h < x.kvHeads(); ++h) {
            const size_t bytes = sizeof(float) * size_t(x.headDim()) * a.length();
            if (a.length() > 0
                && (std::memcmp(x.key(l, h, 0), y.key(l, h, 0), bytes) != 0
                    || std::memcmp(x.value(l, h, 0), y.value(l, h, 0), bytes) != 0))
                return false;
        }
    }
    return true;
}

std::vector<int> replaced(std::vector<int> tokens, size_t at, int count, int shift)
{
    for (size_t i = at; i < std::min(tokens.size(), at + count); ++i)
        tokens[i] = (tokens[i] + shift) % 276;
    return tokens;
}

} // namespace

class tst_DraftedDecoding : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Qwen3Model> m_model;

private Q_SLOTS:
    void initTestCase() { m_model = Qwen3Model::load(TinyModel::folder()); }

    void stepwisePassEqualsOneTokenPasses_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<int>("count");
        for (const KernelSet &set : everyKernelSet()) {
            // One token, a block of attention and more, more than a batch piece.
            for (const int count : {1, 3, 9, 17})
                QTest::addRow("%s, %d tokens", set.name, count) << set << count;
        }
    }

    // After a cached prompt, a stepwise pass gives the logits of every token and leaves the
    // keys and values exactly as appending the tokens one by one does, at any thread count.
    void stepwisePassEqualsOneTokenPasses()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(int, count);
        const std::vector<int> prompt = TinyModel::prompts()[1].ids;
        std::vector<int> tokens;
        for (int t = 0; t < count; ++t)
            tokens.push_back((t * 37 + 11) % 276);
        ThreadPool one(1), several(4);
        Qwen3Session oneByOne(*m_model, one, *set), stepwise(*m_model, several, *set);
        oneByOne.append(prompt);
        stepwise.append(prompt);
        std::vector<float> expected;
        for (const int token : tokens) {
            const std::vector<float> logits = oneByOne.append({token});
            expected.insert(expected.end(), logits.begin(), logits.end());
        }
        QCOMPARE(stepwise.appendStepwise(tokens), expected);
        QVERIFY(sameCache(stepwise, oneByOne));
    }

    void draftedReplyEqualsPlainReply_data()
    {
        QTest::addColumn<KernelSet>("set");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("maxTokens");
        for (const KernelSet &set : everyKernelSet()) {
            for (const char *source : {"a copy of the reply", "an edit at the start", "an edit in the middle",
                                       "an edit at the end", "words left out", "nothing of the reply"})
                QTest::addRow("%s, %s", set.name, source) << set << QString::fromLatin1(source) << 48;
            QTest::addRow("%s, a reply cut by the token limit", set.name) << set << QStringLiteral("a copy of the reply") << 21;
        }
    }

    // The request-copy proposer on a source made from the plain reply (the reply copies the
    // request, with edits, or not at all): the same tokens, the same cache after the reply, and
    // fewer passes where the source holds the reply.
    void draftedReplyEqualsPlainReply()
    {
        QFETCH_KERNEL_SET(set);
        QFETCH(QString, source);
        QFETCH(int, maxTokens);
        ThreadPool pool(2);
        const std::vector<int> prompt = variedPrompt();
        const Decoded plain = decode(*m_model, pool, *set, prompt, maxTokens);
        const std::vector<int> &reply = plain.reply.tokens;
        QCOMPARE(int(reply.size()), maxTokens);
        QCOMPARE(plain.reply.passes, maxTokens - 1);

        const std::vector<int> whole = decode(*m_model, pool, *set, prompt, 48).reply.tokens;
        std::vector<int> tokens = whole;
        if (source == QLatin1String("an edit at the start"))
            tokens = replaced(whole, 0, 2, 1);
        else if (source == QLatin1String("an edit in the middle"))
            tokens = replaced(whole, 20, 3, 7);
        else if (source == QLatin1String("an edit at the end"))
            tokens = replaced(whole, whole.size() - 2, 2, 5);
        else if (source == QLatin1String("words left out"))
            tokens.erase(tokens.begin() + 10, tokens.begin() + 14);
        else if (source == QLatin1String("nothing of the reply"))
            tokens = {277, 277, 277};
        tokens.insert(tokens.begin(), prompt.begin(), prompt.end());

        CopyProposer proposer(tokens);
        const Decoded drafted = decode(*m_model, pool, *set, prompt, maxTokens, &proposer);
        QCOMPARE(drafted.reply.tokens, reply);
        QVERIFY(sameCache(*drafted.session, *plain.session));
        if (source != QLatin1String("nothing of the reply"))
            QVERIFY2(drafted.reply.passes < plain.reply.passes,
                     qPrintable(QStringLiteral("%1 passes").arg(drafted.reply.passes)));
        QCOMPARE(drafted.reply.passes + drafted.reply.draftedTokens, plain.reply.passes);
    }

    void proposalWrongAtOnePosition_data()
    {
        QTest::addColumn<int>("wrong");
        for (int position = 0; position < maxDraft; ++position)
            QTest::addRow("wrong at %d", position) << position;
        QTest::newRow("right everywhere") << maxDraft;
    }

    // One proposal of maxDraft tokens after the first reply token, wrong at one position: the
    // pass keeps exactly the tokens before it, drops the cached positions after them, and the
    // reply goes on as plain decoding.
    void proposalWrongAtOnePosition()
    {
        QFETCH(int, wrong);
        ThreadPool pool(2);
        const std::vector<int> prompt = variedPrompt();
        const Decoded plain = decode(*m_model, pool, Kernels::best(), prompt, 30);
        std::vector<int> script = plain.reply.tokens;
        if (wrong < maxDraft)
            script[1 + wrong] = (script[1 + wrong] + 1) % 276;
        ScriptProposer proposer(script, 1);
        const Decoded drafted = decode(*m_model, pool, Kernels::best(), prompt, 30, &proposer);
        QCOMPARE(drafted.reply.tokens, plain.reply.tokens);
        QCOMPARE(drafted.reply.checkingPasses, 1);
        QCOMPARE(drafted.reply.draftedTokens, wrong);
        QVERIFY(sameCache(*drafted.session, *plain.session));
    }

    // Proposals that are never right: after a few passes that check them, most tokens go by
    // without any, so such a reply costs about what plain decoding costs.
    void proposalsThatNeverHoldAreSeldomChecked()
    {
        ThreadPool pool(2);
        const std::vector<int> prompt = variedPrompt();
        const Decoded plain = decode(*m_model, pool, Kernels::best(), prompt, 48);
        std::vector<int> script = plain.reply.tokens;
        for (int &token : script)
            token = (token + 1) % 276;
        ScriptProposer proposer(script);
        const Decoded drafted = decode(*m_model, pool, Kernels::best(), prompt, 48, &proposer);
        QCOMPARE(drafted.reply.tokens, plain.reply.tokens);
        QCOMPARE(drafted.reply.draftedTokens, 0);
        QCOMPARE(drafted.reply.passes, plain.reply.passes);
        QVERIFY2(drafted.reply.checkingPasses <= 6, qPrintable(QString::number(drafted.reply.checkingPasses)));
        QVERIFY(sameCache(*drafted.session, *plain.session));
    }

    // A reply that stops at a stop id that was proposed too ends there as plain decoding ends.
    void proposedStopEndsTheReply()
    {
        ThreadPool pool(2);
        const TinyModel::Prompt stops = TinyModel::prompts()[2]; // one token, then <|im_end|>
        const Decoded plain = decode(*m_model, pool, Kernels::best(), stops.ids, 10);
        QCOMPARE(plain.reply.tokens.size(), size_t(1));
        ScriptProposer proposer({plain.reply.tokens[0], 278, 5, 6});
        const Decoded drafted = decode(*m_model, pool, Kernels::best(), stops.ids, 10, &proposer);
        QCOMPARE(drafted.reply.tokens, plain.reply.tokens);
        QCOMPARE(drafted.reply.checkingPasses, 1);
        QVERIFY(sameCache(*drafted.session, *plain.session));
    }

    // Near the model's last position, passes check no more than fit: the reply is the plain
    // one, and a reply that needs more positions fails as plain decoding fails.
    void proposalsStopAtTheModelsLastPosition()
    {
        ThreadPool pool(2);
        const int limit = m_model->config().maxPositions;
        std::vector<int> prompt;
        for (int i = 0; i < limit - 20; ++i)
            prompt.push_back((i * 13) % 276);
        const Decoded plain = decode(*m_model, pool, Kernels::best(), prompt, 21);
        QCOMPARE(plain.session->length(), limit);
        ScriptProposer fits(plain.reply.tokens);
        const Decoded drafted = decode(*m_model, pool, Kernels::best(), prompt, 21, &fits);
        QCOMPARE(drafted.reply.tokens, plain.reply.tokens);
        QVERIFY(drafted.reply.draftedTokens > 0);
        QVERIFY(sameCache(*drafted.session, *plain.session));

        QVERIFY_THROWS_EXCEPTION(LanguageModelError, decode(*m_model, pool, Kernels::best(), prompt, 22));
        ScriptProposer beyond(plain.reply.tokens);
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, decode(*m_model, pool, Kernels::best(), prompt, 22, &beyond));
    }

    // A pass that fails (here on a proposed id outside the vocabulary) leaves the session as it
    // was before the pass: decoding on from it gives the plain reply's cache.
    void failedPassLeavesTheSessionAsItWas()
    {
        ThreadPool pool(2);
        const std::vector<int> prompt = variedPrompt();
        const Decoded plain = decode(*m_model, pool, Kernels::best(), prompt, 30);
        std::vector<int> script = plain.reply.tokens;
        script[12] = 283;
        ScriptProposer proposer(script);
        Qwen3Session session(*m_model, pool);
        const std::vector<float> logits = session.append(prompt);
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, tinyDecoder().decode(session, logits, 30, &proposer, maxDraft));
        const int kept = session.length() - int(prompt.size());
        QVERIFY(kept > 0 && kept < 12);
        QCOMPARE(session.tokens(), (std::vector<int>(plain.session->tokens().begin(),
                                                     plain.session->tokens().begin() + session.length())));
        std::vector<float> next = session.append({plain.reply.tokens[kept]});
        GreedyDecoder::Reply rest = tinyDecoder().decode(session, next, 30 - kept - 1);
        QCOMPARE(rest.tokens, std::vector<int>(plain.reply.tokens.begin() + kept + 1, plain.reply.tokens.end()));
        QVERIFY(sameCache(session, *plain.session));
    }

    void copyProposerFindsTheLongestRun_data()
    {
        QTest::addColumn<std::vector<int>>("source");
        QTest::addColumn<std::vector<int>>("reply");
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<int>>("proposed");
        using V = std::vector<int>;
        QTest::newRow("what follows the last token") << V{1, 2, 3, 4, 5} << V{9, 2} << 2 << V{3, 4};
        QTest::newRow("no more than asked, nor than the source has") << V{1, 2, 3} << V{2} << 5 << V{3};
        QTest::newRow("the longer run wins over the earlier place") << V{2, 7, 1, 2, 3, 9} << V{1, 2} << 2 << V{3, 9};
        QTest::newRow("earlier in the reply itself") << V{5, 6} << V{1, 2, 3, 1, 2} << 3 << V{3, 1, 2};
        QTest::newRow("nothing after the source's last token") << V{1, 2, 3} << V{3} << 2 << V{};
        QTest::newRow("nothing when the token stands nowhere") << V{1, 2, 3} << V{8} << 2 << V{};
        QTest::newRow("an empty reply") << V{1, 2, 3} << V{} << 2 << V{};
    }

    void copyProposerFindsTheLongestRun()
    {
        QFETCH(std::vector<int>, source);
        QFETCH(std::vector<int>, reply);
        QFETCH(int, count);
        QFETCH(std::vector<int>, proposed);
        CopyProposer proposer(source);
        QCOMPARE(proposer.propose(reply, count), proposed);
    }

    // Tokens are found by their keys; the source's own tokens are proposed.
    void copyProposerComparesKeys()
    {
        CopyProposer proposer({101, 2, 3, 4}, [](int id) { return id % 100; });
        QCOMPARE(proposer.propose({7, 1}, 2), (std::vector<int>{2, 3}));
        QCOMPARE(proposer.propose({7, 1, 102}, 2), (std::vector<int>{3, 4}));
    }

    // The reply took its own token in place of a proposed one that stands nowhere else: the
    // guess goes on after the replaced one.
    void copyProposerGoesOnAfterAReplacedToken()
    {
        CopyProposer proposer({1, 2, 3, 4, 5});
        QCOMPARE(proposer.propose({1}, 3), (std::vector<int>{2, 3, 4}));
        QCOMPARE(proposer.propose({1, 2, 9}, 2), (std::vector<int>{4, 5}));
        QCOMPARE(proposer.propose({1, 2, 9, 4, 5, 8}, 2), std::vector<int>{}); // past the source's end
    }

    // "S", "s" and " s" are one key; spaces alone, other letters and ids without a token are not.
    void tokenKeysJoinCaseAndSpaces()
    {
        QString error;
        const auto tokenizer = Tokenizer::load(TinyModel::folder() + QStringLiteral("/tokenizer.json"), &error);
        QVERIFY2(tokenizer, qPrintable(error));
        TokenKeys keys(*tokenizer);
        const auto key = [&](const char *token) { return keys.key(*tokenizer->tokenToId(QString::fromUtf8(token))); };
        QCOMPARE(key("S"), key("s"));
        QCOMPARE(key("\u0120s"), key("s"));
        QVERIFY(key("t") != key("s"));
        QVERIFY(key("\u0120") != key("\u0120\u0120"));
        QVERIFY(key("\u0120") != key("s") && key("\u0120\u0120") != key("t"));
        QVERIFY(keys.key(281) != keys.key(282) && keys.key(281) != key("s"));
        QCOMPARE(key("s"), key("S")); // made once, then the same
    }

    // A token that stands twice in the source: the guess follows the place of the previous one.
    void copyProposerMovesThroughTheSource()
    {
        CopyProposer proposer({1, 5, 2, 3, 5, 4});
        QCOMPARE(proposer.propose({1, 5}, 1), std::vector<int>{2});
        QCOMPARE(proposer.propose({1, 5, 2, 3, 5}, 1), std::vector<int>{4});
        QCOMPARE(proposer.propose({1, 5, 2, 3, 8, 5}, 1), std::vector<int>{4});
    }
};

WENDLOW_TEST_MAIN(tst_DraftedDecoding)
#include "tst_DraftedDecoding.moc"
