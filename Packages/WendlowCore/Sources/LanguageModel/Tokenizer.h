#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Byte-level BPE tokenizer read from a model folder's tokenizer.json.
class Tokenizer
{
public:
    // Reads tokenizer.json; on failure returns nullptr and sets *error to a short reason.
    static std::unique_ptr<Tokenizer> load(const QString &tokenizerJsonPath, QString *error);
    virtual ~Tokenizer();

    QList<int> encode(const QString &text, bool addSpecialTokens = false) const;
    QString decode(const QList<int> &ids, bool skipSpecialTokens = false) const;
    std::optional<int> tokenToId(const QString &token) const;
    std::optional<QString> idToToken(int id) const;
    // Ids without a token (embedding rows past the vocabulary) answer false.
    bool hasToken(int id) const;
    // The end-of-text token; the unknown token is none for this model family.
    int endOfTextId() const;
    std::optional<int> unknownTokenId() const;

private:
    Tokenizer();
    struct Data;
    std::unique_ptr<Data> d;
};
