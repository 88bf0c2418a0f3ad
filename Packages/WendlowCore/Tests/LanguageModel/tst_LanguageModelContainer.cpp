/*
 * Runs a tiny model through the whole container, from prompt tokens or a chat request to reply
 * tokens or text, and checks that caching, chunking, thread count and drafts never change the
 * reply. One container is loaded before the first test and shared by the rest, so its kept prefix
 * and hit count carry over from test to test. Tests therefore compare the hit count with a value
 * read beforehand, and clear the prefix cache where they need a first request that misses.
 * Expected replies come from the reference data or from a freshly loaded container, which has no
 * kept prefix.
 */
#include "LanguageModel/LanguageModelContainer.h"
#include "LanguageModel/LanguageModelError.h"
#include "LanguageModel/Qwen3Model.h"
#include "LanguageModel/Tokenizer.h"
#include "TinyModel.h"

#include "TestEnvironment.h"

#include <QtTest>

namespace {

std::unique_ptr<LanguageModelContainer> loadTiny(int threads = 0)
{
    LanguageModelContainer::Options options;
    options.threads = threads;
    options.chatTemplateGitBlob = TinyModel::chatTemplateBlob();
    return LanguageModelContainer::load(TinyModel::folder(), options);
}

// The default draft count is read from a default-constructed GenerationSettings, so these tests
// draft as ordinary callers do. Passing 0 as the third argument gives plain decoding.
GenerationSettings limit(int maxTokens, int chunk = 128, int draftTokens = GenerationSettings().draftTokens)
{
    GenerationSettings settings;
    settings.maxTokens = maxTokens;
    settings.prefillChunkSize = chunk;
    settings.draftTokens = draftTokens;
    return settings;
}

// Only the user message varies: two requests built here share the instruction and examples, and so
// the token prefix that the container can reuse.
ChatRequest request(const QString &user)
{
    ChatRequest r;
    r.systemInstruction = QStringLiteral("Clean the text.");
    r.examples = {{ChatMessage::Role::User, QStringLiteral("<dictation>\num hi\n</dictation>")},
                  {ChatMessage::Role::Assistant, QStringLiteral("Hi.")}};
    r.userMessage = user;
    r.settings = limit(8);
    return r;
}

} // namespace

class tst_LanguageModelContainer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LanguageModelContainer> m_container;

private Q_SLOTS:
    void initTestCase()
    {
        m_container = loadTiny();
        QCOMPARE(m_container->stopIds(), (QList<int>{276, 278}));
        QCOMPARE(m_container->tokenizer().idLimit(), TinyModel::tokenCount());
    }

    void greedyTokensMatchTheReference_data()
    {
        QTest::addColumn<int>("prompt");
        QTest::newRow("six tokens, runs to the limit") << 0;
        QTest::newRow("forty tokens, runs to the limit") << 1;
        QTest::newRow("one token, stops at <|im_end|>") << 2;
    }

    void greedyTokensMatchTheReference()
    {
        QFETCH(int, prompt);
        const TinyModel::Prompt p = TinyModel::prompts()[prompt];
        std::vector<int> expected = p.greedy;
        // The reference list includes the stop token when one ended the reply; a reply that ran to
        // the limit has none to remove. The emptiness check keeps back() from being called on an
        // empty list.
        const bool stopped = !expected.empty() && m_container->stopIds().contains(expected.back());
        if (stopped)
            expected.pop_back(); // the stop token ends the reply and is not part of it
        m_container->clearPrefixCache();
        const std::vector<int> reply = m_container->generate(p.ids, 0, limit(12));
        QCOMPARE(reply, expected);
        // In the reference, ids without a token would have won several of these steps.
        for (const int id : reply)
            QVERIFY(m_container->tokenizer().hasToken(id));
    }

    void tokenLimitEndsTheReply()
    {
        const TinyModel::Prompt p = TinyModel::prompts()[1];
        QCOMPARE(m_container->generate(p.ids, 0, limit(3)).size(), size_t(3));
        QCOMPARE(m_container->generate(p.ids, 0, limit(0)).size(), size_t(0));
    }

    void prefixCacheHitEqualsNoCache_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("whole prefill") << 128;
        QTest::newRow("chunks of five") << 5;
    }

    void prefixCacheHitEqualsNoCache()
    {
        QFETCH(int, chunk);
        const std::vector<int> base = TinyModel::prompts()[1].ids;
        // With chunks of five, the 25 prefix tokens fill five chunks exactly. The first prompt has
        // 28 tokens and ends in a partial chunk; the second has 30 and ends on a full one.
        const std::vector<int> prefix(base.begin(), base.begin() + 25);
        std::vector<int> first = prefix, second = prefix;
        first.insert(first.end(), {10, 11, 12});
        second.insert(second.end(), {200, 201, 202, 203, 204});

        m_container->clearPrefixCache();
        const int hits = m_container->prefixCacheHits();
        const std::vector<int> firstReply = m_container->generate(first, 25, limit(10, chunk));
        // The first request after clearing can only miss, but it leaves its 25-token prefix behind
        // for the second request to hit.
        QCOMPARE(m_container->prefixCacheHits(), hits);
        const std::vector<int> secondReply = m_container->generate(second, 25, limit(10, chunk));
        QCOMPARE(m_container->prefixCacheHits(), hits + 1);

        // A prefix length of 0 makes the fresh container compute both prompts in full, so these
        // replies owe nothing to kept state.
        const auto fresh = loadTiny();
        QCOMPARE(secondReply, fresh->generate(second, 0, limit(10, chunk)));
        QCOMPARE(firstReply, fresh->generate(first, 0, limit(10, chunk)));

        // Another prefix does not hit, and replaces the kept one.
        std::vector<int> other = second;
        // Position 3 lies inside the 25-token prefix, so the lengths still match and only a
        // comparison of the tokens themselves can tell the prefixes apart.
        other[3] = 99;
        m_container->generate(other, 25, limit(4, chunk));
        QCOMPARE(m_container->prefixCacheHits(), hits + 1);
        // Repeating the request now hits, which shows that the miss before it stored the new
        // prefix.
        m_container->generate(other, 25, limit(4, chunk));
        QCOMPARE(m_container->prefixCacheHits(), hits + 2);
    }

    void oneThreadEqualsAllThreads()
    {
        const auto single = loadTiny(1);
        QCOMPARE(single->threads(), 1);
        // Both sides pass a prefix length of 0, so each computes the whole prompt with its own
        // threads.
        for (const TinyModel::Prompt &p : TinyModel::prompts())
            QCOMPARE(single->generate(p.ids, 0, limit(12)), m_container->generate(p.ids, 0, limit(12)));
    }

    void chatRequestGivesTheDecodedReply()
    {
        const ChatRequest r = request(QStringLiteral("<dictation>\nso we meet at noon\n</dictation>"));
        const ChatPrompt prompt(r.systemInstruction, r.examples, r.userMessage);
        const QList<int> ids = *prompt.tokens(m_container->tokenizer());
        const QList<int> prefix = *prompt.prefixTokens(m_container->tokenizer());
        QVERIFY(prefix.size() < ids.size());

        m_container->clearPrefixCache();
        const int hits = m_container->prefixCacheHits();
        const QString reply = m_container->respond(r);
        // The same request by hand: all prompt tokens, no prefix, and the request's own settings,
        // so the limit of 8 tokens applies to both replies.
        const std::vector<int> expected = loadTiny()->generate(std::vector<int>(ids.begin(), ids.end()), 0, r.settings);
        QCOMPARE(reply, m_container->tokenizer().decode(QList<int>(expected.begin(), expected.end())));

        // The next request with the same instruction and examples reuses their state.
        const ChatRequest next = request(QStringLiteral("<dictation>\nanother one\n</dictation>"));
        m_container->respond(next);
        QCOMPARE(m_container->prefixCacheHits(), hits + 1);
        ChatRequest changed = next;
        // The instruction is part of the prefix, so changing it must miss although the examples
        // and user message are the same.
        changed.systemInstruction += QStringLiteral(" Names: Acme.");
        m_container->respond(changed);
        QCOMPARE(m_container->prefixCacheHits(), hits + 1);
    }

    // Room for the reply is made as its tokens come, not for the whole budget at once, and
    // after the request only the prefix's state is kept.
    void cacheFollowsTheTokens()
    {
        const TinyModel::Prompt stops = TinyModel::prompts()[2];
        m_container->clearPrefixCache();
        // The budget is 1,073,741,824 tokens, yet the reply ends after one. The reference holds
        // that token and the stop token, hence the size minus 1.
        QCOMPARE(m_container->generate(stops.ids, 0, limit(1 << 30)).size(), stops.greedy.size() - 1);
        QCOMPARE(m_container->keptPositions(), 0);

        const std::vector<int> prompt = TinyModel::prompts()[1].ids;
        const std::vector<int> reply = m_container->generate(prompt, 25, limit(12));
        // The forty prompt tokens and the reply went through the session, but only the first 25
        // positions remain. The repeated request below shows that this shortened state still gives
        // the same reply.
        QCOMPARE(m_container->keptPositions(), 25);
        const int hits = m_container->prefixCacheHits();
        QCOMPARE(m_container->generate(prompt, 25, limit(12)), reply);
        QCOMPARE(m_container->prefixCacheHits(), hits + 1);
    }

    void draftedReplyEqualsPlainReply_data()
    {
        QTest::addColumn<int>("prompt");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<bool>("copy");
        QTest::newRow("six tokens, drafts from the prompt") << 0 << 0 << false;
        QTest::newRow("forty tokens after a kept prefix, drafts from the prompt") << 1 << 25 << false;
        QTest::newRow("forty tokens after a kept prefix, drafts from the plain reply") << 1 << 25 << true;
        QTest::newRow("one token, then <|im_end|>") << 2 << 0 << true;
    }

    // Through the container: the same reply with and without drafts, the same prefix kept
    // after it, and the next request finds that prefix and gives a fresh container's reply.
    void draftedReplyEqualsPlainReply()
    {
        QFETCH(int, prompt);
        QFETCH(int, prefix);
        QFETCH(bool, copy);
        const std::vector<int> ids = TinyModel::prompts()[prompt].ids;
        const auto plain = loadTiny();
        const std::vector<int> expected = plain->generate(ids, prefix, limit(40, 128, 0));
        // An empty last argument leaves the prompt as the source of drafts; otherwise the plain
        // reply is handed over, so that proposals can be right.
        const std::vector<int> reply = m_container->generate(ids, prefix, limit(40), copy ? expected : std::vector<int>());
        QCOMPARE(reply, expected);
        // In a full run the previous test leaves 25 positions kept, so the first row, with prefix
        // 0, also checks that such a request drops them.
        QCOMPARE(m_container->keptPositions(), plain->keptPositions());
        if (prefix == 0)
            return;
        const int hits = m_container->prefixCacheHits();
        std::vector<int> next = ids;
        // The last of the forty tokens lies after the 25-token prefix, so the prompt differs but
        // the prefix still hits.
        next.back() = 9;
        QCOMPARE(m_container->generate(next, prefix, limit(20)), loadTiny()->generate(next, 0, limit(20, 128, 0)));
        QCOMPARE(m_container->prefixCacheHits(), hits + 1);
    }

    void emptyPromptIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, m_container->generate({}, 0, limit(4)));
    }
};

WENDLOW_TEST_MAIN(tst_LanguageModelContainer)
#include "tst_LanguageModelContainer.moc"
