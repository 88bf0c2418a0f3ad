#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Byte-level BPE tokenizer read from a model folder's tokenizer.json.
//
// It implements the configuration of the Qwen2/Qwen3 family and refuses anything else at load:
// NFC normalization (or none), the Qwen split pattern followed by the byte-level alphabet, a BPE
// model with ranked merges and no unknown token, the byte-level decoder, and added tokens matched
// on the raw text before anything else (leftmost, longest first). Every text can be encoded:
// all 256 byte symbols must be in the vocabulary.
class Tokenizer
{
public:
    // Reads tokenizer.json; on failure returns nullptr and sets *error to a short reason.
    static std::unique_ptr<Tokenizer> load(const QString &tokenizerJsonPath, QString *error);
    // The same from the file's content.
    static std::unique_ptr<Tokenizer> fromJson(const QByteArray &json, QString *error);
    virtual ~Tokenizer();

    // Added tokens written in the text (such as "<|im_start|>") become their ids. The
    // post-processor of this family adds nothing, so addSpecialTokens changes nothing.
    QList<int> encode(const QString &text, bool addSpecialTokens = false) const;
    // Encodes text as ordinary text only: added tokens written in it are not recognised and
    // come out as the pieces of their characters. For content that must not be able to
    // produce control tokens.
    QList<int> encodeOrdinary(const QString &text) const;
    // Ids without a token are left out; malformed UTF-8 across tokens becomes U+FFFD.
    QString decode(const QList<int> &ids, bool skipSpecialTokens = false) const;
    std::optional<int> tokenToId(const QString &token) const;
    std::optional<QString> idToToken(int id) const;
    // Ids without a token (embedding rows past the vocabulary) answer false.
    bool hasToken(int id) const;
    // Whether the id is an added token marked special (skipped by decode on request).
    bool isSpecial(int id) const;
    // The end-of-text token; the unknown token is none for this model family.
    int endOfTextId() const;
    std::optional<int> unknownTokenId() const;
    // None: this family has no beginning-of-sequence token.
    std::optional<int> beginningOfSequenceId() const;
    // One more than the highest id that has a token.
    int idLimit() const;

private:
    Tokenizer();
    void encodeText(const QString &text, QList<int> &out) const;
    void encodePiece(const char *bytes, qsizetype size, QList<int> &out) const;
    struct Data;
    std::unique_ptr<Data> d;
};
