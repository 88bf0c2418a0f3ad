/*
 * Lays out one conversation in two forms that must stay in step: text from render() and
 * renderPrefix(), token ids from encode(). Both go through the system turn, the history and, for
 * the whole prompt, the user turn and the assistant's opening. The ids are built from the message
 * parts and not from the rendered text, so a change to the layout has to be made in both places.
 */
#include "ChatPrompt.h"

#include "Tokenizer.h"

namespace {

const QString imStart = QStringLiteral("<|im_start|>");
const QString imEnd = QStringLiteral("<|im_end|>");

QString turn(const QString &role, const QString &content)
{
    return imStart + role + QLatin1Char('\n') + content + imEnd + QLatin1Char('\n');
}

} // namespace

ChatPrompt::ChatPrompt(QString systemInstruction, QList<ChatMessage> history, QString userMessage)
    : m_system(std::move(systemInstruction)), m_history(std::move(history)), m_user(std::move(userMessage))
{
}

QString ChatPrompt::renderPrefix() const
{
    QString text = turn(ChatMessage::roleName(ChatMessage::Role::System), m_system);
    for (const ChatMessage &message : m_history)
        text += turn(ChatMessage::roleName(message.role), message.content);
    return text;
}

QString ChatPrompt::render() const
{
    // The last turn is left open, with no end marker, so that the model continues it as the reply.
    return renderPrefix() + turn(ChatMessage::roleName(ChatMessage::Role::User), m_user) + imStart
        + ChatMessage::roleName(ChatMessage::Role::Assistant) + QLatin1Char('\n');
}

std::optional<QList<int>> ChatPrompt::tokens(const Tokenizer &tokenizer, QString *error) const
{
    return encode(tokenizer, true, error);
}

std::optional<QList<int>> ChatPrompt::prefixTokens(const Tokenizer &tokenizer, QString *error) const
{
    return encode(tokenizer, false, error);
}

std::optional<QList<int>> ChatPrompt::encode(const Tokenizer &tokenizer, bool whole, QString *error) const
{
    // Both markers are looked up before anything is encoded, so a failure gives no partial list.
    const std::optional<int> start = tokenizer.tokenToId(imStart);
    const std::optional<int> end = tokenizer.tokenToId(imEnd);
    if (!start || !end) {
        if (error)
            *error = QStringLiteral("the tokenizer has no chat tokens");
        return std::nullopt;
    }
    // Added tokens split the text into separately encoded stretches, so encoding the stretches
    // between the control tokens one by one gives the ids of the rendered text.
    const QList<int> newline = tokenizer.encodeOrdinary(QStringLiteral("\n"));
    QList<int> ids;
    auto addTurn = [&](ChatMessage::Role role, const QString &content) {
        ids.append(*start);
        // Role, line break and content are encoded in one call because a tokenizer may merge
        // across their borders: with content that starts with a line break, the two breaks may
        // become one token. The break after the end marker stands between control tokens and can
        // be encoded apart.
        ids.append(tokenizer.encodeOrdinary(ChatMessage::roleName(role) + QLatin1Char('\n') + content));
        ids.append(*end);
        ids.append(newline);
    };
    addTurn(ChatMessage::Role::System, m_system);
    for (const ChatMessage &message : m_history)
        addTurn(message.role, message.content);
    // The prefix stops here, after a complete turn. What follows begins with a control token, so
    // it cannot change the ids already in the list, and a state computed for them stays usable
    // with another user message.
    if (whole) {
        addTurn(ChatMessage::Role::User, m_user);
        ids.append(*start);
        ids.append(tokenizer.encodeOrdinary(ChatMessage::roleName(ChatMessage::Role::Assistant) + QLatin1Char('\n')));
    }
    return ids;
}
