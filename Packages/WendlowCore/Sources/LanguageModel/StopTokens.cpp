/*
 * Works out the sorted list of token ids that end generation. fromConfigs() reads the ids of both
 * configs through readIds(), looks up the chat end token and lets resolve() merge them. Failures
 * come back as an empty optional, with a message if error is given.
 */
#include "StopTokens.h"

#include "Tokenizer.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace StopTokens {

namespace {

std::optional<int> readId(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double x = v.toDouble();
    // The range test comes first because casting a double that does not fit qint64 is undefined.
    if (!(x >= 0 && x <= std::numeric_limits<int>::max()) || x != double(qint64(x)))
        return std::nullopt;
    return int(x);
}

} // namespace

std::optional<QList<int>> readIds(const QJsonValue &value, QString *error)
{
    QList<int> ids;
    if (value.isUndefined() || value.isNull())
        return ids;
    if (const std::optional<int> id = readId(value)) {
        ids.append(*id);
        return ids;
    }
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray()) {
            const std::optional<int> id = readId(v);
            if (!id)
                break;
            ids.append(*id);
        }
        // The loop stops at the first bad element, so [2, "x", 5] leaves one id against three and
        // fails. An empty array passes.
        if (ids.size() == value.toArray().size())
            return ids;
    }
    if (error)
        *error = QStringLiteral("eos_token_id is neither a token id nor a list of token ids");
    return std::nullopt;
}

QList<int> resolve(const QList<int> &configEos, const std::optional<QList<int>> &generationEos,
                   std::optional<int> imEnd)
{
    // A list that is present wins even when it is empty.
    QList<int> ids = generationEos ? *generationEos : configEos;
    if (imEnd)
        ids.append(*imEnd);
    // std::unique drops only adjacent duplicates, hence the sort: 7, 2, 7 becomes 2, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::optional<QList<int>> fromConfigs(const QJsonObject &config, const QJsonObject &generationConfig,
                                      const Tokenizer &tokenizer, QString *error)
{
    const std::optional<QList<int>> configEos = readIds(config.value(QLatin1String("eos_token_id")), error);
    if (!configEos) {
        if (error)
            error->prepend(QStringLiteral("config.json: "));
        return std::nullopt;
    }
    std::optional<QList<int>> generationEos;
    const QJsonValue generation = generationConfig.value(QLatin1String("eos_token_id"));
    // readIds() would turn null into an empty list, which would then override the ids of
    // config.json.
    if (!generation.isUndefined() && !generation.isNull()) {
        generationEos = readIds(generation, error);
        if (!generationEos) {
            if (error)
                error->prepend(QStringLiteral("generation_config.json: "));
            return std::nullopt;
        }
    }
    const QList<int> ids = resolve(*configEos, generationEos, tokenizer.tokenToId(QStringLiteral("<|im_end|>")));
    if (ids.isEmpty()) {
        if (error)
            *error = QStringLiteral("the model names no end-of-sequence token");
        return std::nullopt;
    }
    return ids;
}

} // namespace StopTokens
