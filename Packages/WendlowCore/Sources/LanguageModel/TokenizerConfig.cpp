/*
 * Reads the end-of-sequence token from the JSON settings and turns down settings the tokenizer
 * could not follow. Checks run in sequence, and the first failure stores a reason, if the caller
 * wants one, and returns nothing. A result therefore has a non-empty eosToken, while bosToken
 * stays unset.
 */
#include "TokenizerConfig.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A token setting is a string, or an object with a "content" string (the older spelling).
std::optional<QString> tokenText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isObject() && v.toObject().value(QLatin1String("content")).isString())
        return v.toObject().value(QLatin1String("content")).toString();
    // Covers a missing key, null, and an object whose content is not a string.
    return std::nullopt;
}

} // namespace

std::optional<TokenizerConfig> TokenizerConfig::fromJson(const QByteArray &json, QString *error)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = QStringLiteral("tokenizer_config.json: ") + reason;
        return std::optional<TokenizerConfig>();
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();

    // Missing, null and false all mean off. Anything else is refused, even a string such as
    // "false", because its meaning would be a guess.
    for (const char *flag : {"add_bos_token", "add_eos_token", "clean_up_tokenization_spaces",
                             "split_special_tokens"}) {
        const QJsonValue v = root.value(QLatin1String(flag));
        if (!(v.isUndefined() || v.isNull() || (v.isBool() && !v.toBool())))
            return refuse(QStringLiteral("%1 is not supported").arg(QLatin1String(flag)));
    }
    TokenizerConfig config;
    const QJsonValue bos = root.value(QLatin1String("bos_token"));
    if (!bos.isUndefined() && !bos.isNull())
        return refuse(QStringLiteral("a beginning-of-sequence token is not supported"));
    const QJsonValue unk = root.value(QLatin1String("unk_token"));
    if (!unk.isUndefined() && !unk.isNull())
        return refuse(QStringLiteral("an unknown token is not supported"));
    // Missing, wrongly typed and empty values all end in the same refusal.
    const std::optional<QString> eos = tokenText(root.value(QLatin1String("eos_token")));
    if (!eos || eos->isEmpty())
        return refuse(QStringLiteral("the end-of-sequence token is missing"));
    config.eosToken = *eos;
    return config;
}
