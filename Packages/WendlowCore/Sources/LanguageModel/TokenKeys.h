#pragma once

#include <QHash>
#include <QString>

#include <vector>

class Tokenizer;

// Which tokens stand for the same word when a reply is matched against its request: a token's
// text without the spaces around it, in lower case ("So", " so" and "so" are one key). Keys are
// small numbers, made as tokens are first asked about.
class TokenKeys
{
public:
    explicit TokenKeys(const Tokenizer &tokenizer);

    int key(int id);

private:
    const Tokenizer &m_tokenizer;
    std::vector<int> m_keys; // by id; -1: not made yet
    QHash<QString, int> m_byText;
};
