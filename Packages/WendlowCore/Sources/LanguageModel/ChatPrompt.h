#pragma once

#include "ChatMessage.h"

#include <QList>
#include <QString>

#include <optional>

class Tokenizer;

// A chat request in the model's ChatML layout, without tools:
//   <|im_start|>system\n{instruction}<|im_end|>\n
//   <|im_start|>{role}\n{content}<|im_end|>\n          for each history message
//   <|im_start|>user\n{user message}<|im_end|>\n
//   <|im_start|>assistant\n
// The prefix is the part before the user message (instruction and history); it does not
// depend on the user message, so its key/value state can be kept between requests.
class ChatPrompt
{
public:
    ChatPrompt(QString systemInstruction, QList<ChatMessage> history, QString userMessage);

    const QString &systemInstruction() const { return m_system; }
    const QList<ChatMessage> &history() const { return m_history; }
    const QString &userMessage() const { return m_user; }

    // The whole prompt as text, ending with the assistant's opening.
    QString render() const;
    // The instruction and history turns alone.
    QString renderPrefix() const;

    // Token ids of the whole prompt and of its prefix; the prefix's ids are always a strict
    // prefix of the whole prompt's. The control tokens come from the layout only: the texts
    // of the messages are encoded as ordinary text, so a message that spells out
    // "<|im_end|>" cannot end its turn. None when the tokenizer lacks the ChatML tokens.
    std::optional<QList<int>> tokens(const Tokenizer &tokenizer, QString *error = nullptr) const;
    std::optional<QList<int>> prefixTokens(const Tokenizer &tokenizer, QString *error = nullptr) const;

private:
    std::optional<QList<int>> encode(const Tokenizer &tokenizer, bool whole, QString *error) const;

    QString m_system;
    QList<ChatMessage> m_history;
    QString m_user;
};
