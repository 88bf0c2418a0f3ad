#include "LanguageModelContainer.h"

#include "CopyProposer.h"
#include "GreedyDecoder.h"
#include "LanguageModelError.h"
#include "ModelSettingFiles.h"
#include "Qwen3Model.h"
#include "Qwen3Session.h"
#include "StopTokens.h"
#include "ThreadPool.h"
#include "Tokenizer.h"
#include "TokenKeys.h"
#include "Utils/Log.h"

#include <QDir>
#include <QJsonObject>

#include <algorithm>
#include <new>

LanguageModelContainer::LanguageModelContainer() = default;
LanguageModelContainer::~LanguageModelContainer() = default;

std::unique_ptr<LanguageModelContainer> LanguageModelContainer::load(const QString &folder, const Options &options)
{
    if (!QDir(folder).exists())
        throw LanguageModelError(QStringLiteral("The model folder %1 is missing.").arg(folder));
    const QJsonObject config = ModelSettingFiles::readSettingObject(folder, QStringLiteral("config.json"));
    const QJsonObject generationConfig = ModelSettingFiles::readSettingObject(folder, QStringLiteral("generation_config.json"));

    std::unique_ptr<LanguageModelContainer> container(new LanguageModelContainer);
    QString error;
    container->m_tokenizer = Tokenizer::load(QDir(folder).filePath(QStringLiteral("tokenizer.json")), &error);
    if (!container->m_tokenizer)
        throw LanguageModelError(QStringLiteral("tokenizer.json: %1").arg(error));
    if (!ChatTemplate::check(QDir(folder).filePath(QStringLiteral("chat_template.jinja")), &error,
                             options.chatTemplateGitBlob))
        throw LanguageModelError(QStringLiteral("chat_template.jinja: %1").arg(error));
    const std::optional<QList<int>> stops = StopTokens::fromConfigs(config, generationConfig, *container->m_tokenizer, &error);
    if (!stops)
        throw LanguageModelError(error);
    container->m_stopIds = *stops;

    container->m_model = Qwen3Model::load(folder);
    const int vocab = container->m_model->config().vocabSize;
    if (container->m_tokenizer->idLimit() > vocab)
        throw LanguageModelError(QStringLiteral("tokenizer.json has ids that the model's vocabulary lacks."));
    for (const int id : container->m_stopIds) {
        if (id < 0 || id >= vocab)
            throw LanguageModelError(QStringLiteral("An end-of-sequence id lies outside the model's vocabulary."));
    }
    std::vector<bool> hasToken(vocab);
    for (int id = 0; id < vocab; ++id)
        hasToken[id] = container->m_tokenizer->hasToken(id);
    container->m_decoder = std::make_unique<GreedyDecoder>(hasToken, container->m_stopIds);
    container->m_keys = std::make_unique<TokenKeys>(*container->m_tokenizer);

    const int threads = options.threads > 0 ? options.threads : ThreadPool::physicalCores();
    container->m_pool = std::make_unique<ThreadPool>(threads);
    container->m_session = std::make_unique<Qwen3Session>(*container->m_model, *container->m_pool);
    qCInfo(logLanguageModel) << "model loaded:" << container->m_model->config().layers << "layers,"
                             << threads << "threads," << Kernels::best().name << "kernels";
    return container;
}

int LanguageModelContainer::threads() const
{
    return m_pool->threads();
}

void LanguageModelContainer::clearPrefixCache()
{
    std::lock_guard lock(m_requestMutex);
    m_cachedPrefix.clear();
    m_session->truncate(0);
    m_session->release(0);
}

std::vector<int> LanguageModelContainer::generate(const std::vector<int> &prompt, int prefixLength,
                                                  const GenerationSettings &settings, std::vector<int> replyDraft)
{
    std::lock_guard lock(m_requestMutex);
    if (prompt.empty())
        throw LanguageModelError(QStringLiteral("The prompt is empty."));
    // The prefix must leave at least one token to run, whose logits start the reply.
    prefixLength = std::clamp(prefixLength, 0, static_cast<int>(prompt.size()) - 1);
    try {
        std::vector<int> reply = run(prompt, prefixLength, settings, std::move(replyDraft));
        keepOnlyThePrefix();
        return reply;
    } catch (const std::bad_alloc &) {
        // Whatever the cache held is no longer trusted: the next request starts afresh.
        m_cachedPrefix.clear();
        m_session->truncate(0);
        m_session->release(0);
        throw LanguageModelError(QStringLiteral("There isn’t enough memory for this request."));
    } catch (...) {
        keepOnlyThePrefix();
        throw;
    }
}

void LanguageModelContainer::keepOnlyThePrefix()
{
    // The state of the prompt and the reply is of no use to the next request: only the
    // prefix's is kept, and the room beyond it is given back.
    const int kept = m_session->length() >= static_cast<int>(m_cachedPrefix.size())
        ? static_cast<int>(m_cachedPrefix.size()) : 0;
    if (kept == 0)
        m_cachedPrefix.clear();
    m_session->truncate(kept);
    m_session->release(kept);
}

std::vector<int> LanguageModelContainer::run(const std::vector<int> &prompt, int prefixLength,
                                             const GenerationSettings &settings, std::vector<int> replyDraft)
{
    const auto prefixEnd = prompt.begin() + prefixLength;
    const int budget = std::max(0, settings.maxTokens);

    const bool hit = prefixLength > 0 && m_cachedPrefix.size() == static_cast<size_t>(prefixLength)
        && std::equal(prompt.begin(), prefixEnd, m_cachedPrefix.begin()) && m_session->length() >= prefixLength;
    if (hit) {
        m_session->truncate(prefixLength);
        ++m_prefixHits;
    } else {
        m_cachedPrefix.clear();
        m_session->truncate(0);
        if (prefixLength > 0) {
            m_session->append(std::vector<int>(prompt.begin(), prefixEnd), settings.prefillChunkSize);
            m_cachedPrefix.assign(prompt.begin(), prefixEnd);
        }
    }

    if (budget == 0)
        return {};
    const std::vector<int> request(prefixEnd, prompt.end());
    const std::vector<float> logits = m_session->append(request, settings.prefillChunkSize);
    CopyProposer proposer(replyDraft.empty() ? request : std::move(replyDraft), [this](int id) { return m_keys->key(id); });
    GreedyDecoder::Reply reply = m_decoder->decode(*m_session, logits, budget, &proposer, settings.draftTokens);
    qCDebug(logLanguageModel) << "reply:" << reply.tokens.size() << "tokens in" << reply.passes << "passes,"
                              << reply.draftedTokens << "of them proposed and kept";
    return std::move(reply.tokens);
}

int LanguageModelContainer::keptPositions() const
{
    return m_session->capacity();
}

QString LanguageModelContainer::respond(const ChatRequest &request)
{
    const ChatPrompt prompt(request.systemInstruction, request.examples, request.userMessage);
    QString error;
    const std::optional<QList<int>> tokens = prompt.tokens(*m_tokenizer, &error);
    const std::optional<QList<int>> prefix = tokens ? prompt.prefixTokens(*m_tokenizer, &error) : std::nullopt;
    if (!tokens || !prefix)
        throw LanguageModelError(QStringLiteral("The chat request could not be laid out: %1").arg(error));
    const std::vector<int> ids(tokens->begin(), tokens->end());
    int prefixLength = static_cast<int>(prefix->size());
    if (prefixLength >= static_cast<int>(ids.size()) || !std::equal(prefix->begin(), prefix->end(), ids.begin()))
        prefixLength = 0;
    const QList<int> draft = m_tokenizer->encodeOrdinary(request.replyDraft.isEmpty() ? request.userMessage
                                                                                   : request.replyDraft);
    const std::vector<int> reply = generate(ids, prefixLength, request.settings, std::vector<int>(draft.begin(), draft.end()));
    qCDebug(logLanguageModel) << "request:" << ids.size() << "prompt tokens," << prefixLength << "prefix tokens,"
                              << reply.size() << "reply tokens";
    return m_tokenizer->decode(QList<int>(reply.begin(), reply.end()));
}
