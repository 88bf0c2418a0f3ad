#include "TokenKeys.h"

#include "Tokenizer.h"

TokenKeys::TokenKeys(const Tokenizer &tokenizer) : m_tokenizer(tokenizer), m_keys(tokenizer.idLimit(), -1)
{
}

int TokenKeys::key(int id)
{
    if (id < 0 || id >= static_cast<int>(m_keys.size()))
        return -1 - id; // ids without a token stand for themselves only
    int &key = m_keys[id];
    if (key < 0) {
        const QString text = m_tokenizer.decode({id}).trimmed().toLower();
        if (text.isEmpty()) {
            key = static_cast<int>(m_keys.size()) + id; // a token of spaces alone keeps its own key
        } else {
            const auto known = m_byText.constFind(text);
            key = known != m_byText.constEnd() ? *known : static_cast<int>(m_byText.size());
            if (known == m_byText.constEnd())
                m_byText.insert(text, key);
        }
    }
    return key;
}
