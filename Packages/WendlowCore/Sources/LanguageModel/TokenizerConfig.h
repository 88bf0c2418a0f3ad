#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What tokenizer_config.json adds to tokenizer.json, read strictly: settings that would change
// encoding or decoding in a way the tokenizer does not implement are refused.
struct TokenizerConfig
{
    QString eosToken;                // the end-of-sequence token's text ("<|im_end|>")
    std::optional<QString> bosToken; // none for this model family

    // Refuses add_bos_token, add_eos_token, clean_up_tokenization_spaces and
    // split_special_tokens set to true, a BOS token, an unknown token, and a missing EOS token.
    static std::optional<TokenizerConfig> fromJson(const QByteArray &json, QString *error);
};
