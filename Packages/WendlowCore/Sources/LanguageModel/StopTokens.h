#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class Tokenizer;

// The ids at which generation stops: config.json's eos_token_id, replaced by
// generation_config.json's when that file gives one, plus <|im_end|>, which ends every
// assistant turn of the chat layout.
namespace StopTokens {

// An eos_token_id value: an integer id, a list of them, or nothing (absent or null, giving an
// empty list). None, with *error set, for any other value.
std::optional<QList<int>> readIds(const QJsonValue &value, QString *error);

// The rule itself, on ids already read: sorted, without duplicates.
QList<int> resolve(const QList<int> &configEos, const std::optional<QList<int>> &generationEos,
                   std::optional<int> imEnd);

// The rule on the parsed files (pass an empty object when generation_config.json is absent).
std::optional<QList<int>> fromConfigs(const QJsonObject &config, const QJsonObject &generationConfig,
                                      const Tokenizer &tokenizer, QString *error);

} // namespace StopTokens
