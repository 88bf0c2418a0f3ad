#pragma once

#include "ChatRequest.h"
#include "ChatTemplate.h"
#include "GenerationSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class GreedyDecoder;
class Qwen3Model;
class TokenKeys;
class Qwen3Session;
class ThreadPool;
class Tokenizer;

// A loaded model folder: the Qwen3 weights, the tokenizer, the stop tokens and one session
// whose key/value state of the last prompt prefix (system instruction and example turns) is
// kept, keyed by the prefix's token ids, and reused when a new prompt starts with them.
// Nothing is fetched from the network. One request runs at a time; respond() may be called
// from any thread. The cache grows as tokens arrive; after each request it holds the prefix only.
class LanguageModelContainer
{
public:
    struct Options
    {
        int threads = 0; // 0: one per physical core
        QByteArray chatTemplateGitBlob = QByteArray(ChatTemplate::pinnedGitBlob);
    };

    // Reads config.json, generation_config.json, tokenizer.json, chat_template.jinja (accepted
    // only with the expected blob id) and model.safetensors. Throws LanguageModelError.
    static std::unique_ptr<LanguageModelContainer> load(const QString &folder, const Options &options);
    static std::unique_ptr<LanguageModelContainer> load(const QString &folder) { return load(folder, Options()); }
    ~LanguageModelContainer();

    // Renders the request in the chat layout, generates greedily and returns the whole reply
    // (without the stop token). Throws LanguageModelError. Decoding checks proposals copied from
    // the request's replyDraft (see GenerationSettings::draftTokens).
    QString respond(const ChatRequest &request);

    // The same on token ids: the first prefixLength ids of prompt are the cacheable prefix.
    // Returns the new ids, without the stop id. Proposals are copied from replyDraft, or when
    // it is empty from the prompt after the prefix.
    std::vector<int> generate(const std::vector<int> &prompt, int prefixLength, const GenerationSettings &settings,
                              std::vector<int> replyDraft = {});

    const Tokenizer &tokenizer() const { return *m_tokenizer; }
    const Qwen3Model &model() const { return *m_model; }
    const QList<int> &stopIds() const { return m_stopIds; }
    int threads() const;
    // Requests so far that found their prefix in the cache.
    int prefixCacheHits() const { return m_prefixHits; }
    // Drops the kept prefix state.
    void clearPrefixCache();
    // Positions the key/value cache has room for between requests: those of the kept prefix.
    int keptPositions() const;

private:
    LanguageModelContainer();
    std::vector<int> run(const std::vector<int> &prompt, int prefixLength, const GenerationSettings &settings,
                         std::vector<int> replyDraft);
    void keepOnlyThePrefix();

    std::unique_ptr<Qwen3Model> m_model;
    std::unique_ptr<Tokenizer> m_tokenizer;
    std::unique_ptr<ThreadPool> m_pool;
    std::unique_ptr<Qwen3Session> m_session;
    std::unique_ptr<GreedyDecoder> m_decoder;
    std::unique_ptr<TokenKeys> m_keys;
    QList<int> m_stopIds;
    std::vector<int> m_cachedPrefix;
    int m_prefixHits = 0;
    std::mutex m_requestMutex;
};
