/*
 * Turns text into token ids and back by byte-level BPE, using tables read from one JSON
 * description. Loading checks the settings one after another and gives up at the first it cannot
 * honour, so a finished tokenizer has complete tables. Encoding cuts added tokens out of the raw
 * text, normalizes and splits what lies between them, and merges the bytes of each piece by rank.
 * Decoding joins the bytes of the tokens before reading them as UTF-8, since one character may be
 * spread over several tokens. After loading, the tables stay unchanged; the shared piece cache is
 * guarded by a mutex.
 */
#include "Tokenizer.h"

#include "ByteLevel.h"
#include "PreTokenizer.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

constexpr qint64 maximumFileSize = 256 * 1024 * 1024;
// Exclusive bound: 1 << 22 is 4194304, so the highest id readId() accepts is 4194303.
constexpr int maximumId = 1 << 22;
constexpr qsizetype cacheLimit = 65536;     // cached pieces before the cache starts over
constexpr qsizetype cachedPieceLength = 64; // longer pieces are not cached

// None marks an id in a gap of the table, which hasToken() denies. An id that is both in the
// vocabulary and among the added tokens ends as Added or Special, not as Vocabulary.
enum class Kind : unsigned char { None, Vocabulary, Added, Special };

struct AddedToken
{
    QString content;
    int id;
};

// What two adjacent ids become. The rank is the position in the file's merge list, and the lower
// rank is merged first.
struct Merge
{
    int rank;
    int id;
};

// Packs an ordered pair into one map key, the left id in the upper 32 bits: (1, 2) gives
// 4294967298, while (2, 1) gives another key.
quint64 pairKey(int a, int b)
{
    // The casts through quint32 keep a negative right id from spreading its sign bits over the
    // left half.
    return (quint64(quint32(a)) << 32) | quint32(b);
}

// A possible merge of the symbol at pos with its right neighbour, as it was when queued. Later
// merges can outdate it, so encodePiece() checks it again after taking it out.
struct Candidate
{
    int rank;
    qsizetype pos;
    int id;
    // Used through std::greater, which turns the priority queue round so that the lowest rank is
    // on top and, among equal ranks, the leftmost position.
    bool operator>(const Candidate &o) const { return rank != o.rank ? rank > o.rank : pos > o.pos; }
};

// Callers may pass a null error when they do not need the reason.
void fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
}

// QJsonObject::value() gives Undefined for a missing key and Null for a written null; settings
// treat both as not set.
bool isNullOrAbsent(const QJsonValue &v)
{
    return v.isNull() || v.isUndefined();
}

// A value of another type, such as 0 or the string "false", does not count as false, so the
// setting is refused rather than guessed at.
bool isFalseOrAbsent(const QJsonValue &v)
{
    return isNullOrAbsent(v) || (v.isBool() && !v.toBool());
}

bool isEmptyStringOrAbsent(const QJsonValue &v)
{
    return isNullOrAbsent(v) || (v.isString() && v.toString().isEmpty());
}

// A JSON number that is a whole number in [0, maximumId).
std::optional<int> readId(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double x = v.toDouble();
    // The range is tested first because converting a double outside int's range is undefined. The
    // negated form also rejects NaN. 3.0 passes, while 3.5 becomes 3 in the conversion and differs
    // from the original.
    if (!(x >= 0 && x < maximumId) || x != double(int(x)))
        return std::nullopt;
    return int(x);
}

} // namespace

// Filled once by fromJson(). After that the const methods change nothing but the cache, which is
// why the cache and its mutex are mutable.
struct Tokenizer::Data
{
    bool nfc = false;
    QHash<QString, int> vocabulary;                  // token in the byte-level alphabet -> id
    std::vector<QString> tokens;                     // id -> token
    std::vector<Kind> kinds;                         // id -> kind
    std::unordered_map<quint64, Merge> merges;       // (left id, right id) -> rank and result
    // Starting ids for encodePiece(), indexed by raw byte value; fromJson() fills all 256 or
    // fails.
    std::array<int, 256> byteIds{};
    QList<AddedToken> added;                         // longest first
    QHash<QString, int> addedIds;
    // One flag for each possible UTF-16 unit, so any unit of a text is a valid index. It spares
    // encode() a walk through the added tokens at positions where none can start.
    std::vector<bool> addedStarts = std::vector<bool>(65536); // first UTF-16 units of added tokens
    int endOfText = -1;

    mutable QMutex cacheMutex;
    // Keyed by a piece's raw UTF-8 bytes after normalization; the value is its finished id list.
    mutable QHash<QByteArray, QList<int>> cache;
};

Tokenizer::Tokenizer() : d(std::make_unique<Data>()) { }

// Defined here, where Data is a complete type, as the unique_ptr in the header needs that to
// destroy it.
Tokenizer::~Tokenizer() = default;

std::unique_ptr<Tokenizer> Tokenizer::load(const QString &tokenizerJsonPath, QString *error)
{
    QFile file(tokenizerJsonPath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("tokenizer.json cannot be read: %1").arg(file.errorString()));
        return nullptr;
    }
    // Checked before reading, so that an oversized file is not brought into memory.
    if (file.size() > maximumFileSize) {
        fail(error, QStringLiteral("tokenizer.json is too large"));
        return nullptr;
    }
    const QByteArray json = file.readAll();
    // readAll() has no error result of its own; a length that differs from the file's size reveals
    // a read that stopped early.
    if (json.size() != file.size()) {
        fail(error, QStringLiteral("tokenizer.json cannot be read completely"));
        return nullptr;
    }
    return fromJson(json, error);
}

// Validates and fills in an order that matters: ids are collected before the id table is sized,
// and the vocabulary is complete before merges and byte symbols are looked up in it. A refusal at
// any step drops the half-filled tokenizer.
std::unique_ptr<Tokenizer> Tokenizer::fromJson(const QByteArray &json, QString *error)
{
    auto refuse = [error](const QString &reason) {
        fail(error, QStringLiteral("tokenizer.json: ") + reason);
        return std::unique_ptr<Tokenizer>();
    };

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();

    if (!isNullOrAbsent(root.value(QLatin1String("truncation"))))
        return refuse(QStringLiteral("truncation is not supported"));
    if (!isNullOrAbsent(root.value(QLatin1String("padding"))))
        return refuse(QStringLiteral("padding is not supported"));

    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<Tokenizer> tokenizer(new Tokenizer);
    Data &d = *tokenizer->d;

    // Normalizer: NFC or none.
    const QJsonValue normalizer = root.value(QLatin1String("normalizer"));
    if (normalizer.isObject() && normalizer.toObject().value(QLatin1String("type")).toString() == QLatin1String("NFC"))
        d.nfc = true;
    else if (!isNullOrAbsent(normalizer))
        return refuse(QStringLiteral("the normalizer is not supported"));

    // Pre-tokenizer: the split pattern, then the byte-level alphabet without a prefix space.
    {
        // Missing or wrongly typed parts turn into empty objects, arrays and strings here, which
        // then fail the comparisons below; no separate checks for presence are needed.
        const QJsonObject pre = root.value(QLatin1String("pre_tokenizer")).toObject();
        const QJsonArray steps = pre.value(QLatin1String("pretokenizers")).toArray();
        if (pre.value(QLatin1String("type")).toString() != QLatin1String("Sequence") || steps.size() != 2)
            return refuse(QStringLiteral("the pre-tokenizer is not supported"));
        const QJsonObject split = steps.at(0).toObject();
        const QJsonObject byteLevel = steps.at(1).toObject();
        // The pattern is compared word for word, since encodeText() splits with PreTokenizer's own
        // code and does not run the expression from the file.
        const QString regex = split.value(QLatin1String("pattern")).toObject().value(QLatin1String("Regex")).toString();
        if (split.value(QLatin1String("type")).toString() != QLatin1String("Split")
            || regex != QLatin1String(PreTokenizer::pattern)
            || split.value(QLatin1String("behavior")).toString() != QLatin1String("Isolated")
            || !isFalseOrAbsent(split.value(QLatin1String("invert"))))
            return refuse(QStringLiteral("the split pattern is not supported"));
        if (byteLevel.value(QLatin1String("type")).toString() != QLatin1String("ByteLevel")
            || !isFalseOrAbsent(byteLevel.value(QLatin1String("add_prefix_space")))
            || !isFalseOrAbsent(byteLevel.value(QLatin1String("use_regex"))))
            return refuse(QStringLiteral("the byte-level pre-tokenizer settings are not supported"));
    }

    // Post-processor: none, or the byte-level one (which adds no tokens).
    const QJsonValue post = root.value(QLatin1String("post_processor"));
    if (!isNullOrAbsent(post)
        && post.toObject().value(QLatin1String("type")).toString() != QLatin1String("ByteLevel"))
        return refuse(QStringLiteral("the post-processor is not supported"));

    // Decoder: byte-level.
    if (root.value(QLatin1String("decoder")).toObject().value(QLatin1String("type")).toString() != QLatin1String("ByteLevel"))
        return refuse(QStringLiteral("the decoder is not supported"));

    // Model: BPE without unknown token, byte fallback, dropout or affixes.
    const QJsonObject model = root.value(QLatin1String("model")).toObject();
    if (model.value(QLatin1String("type")).toString() != QLatin1String("BPE"))
        return refuse(QStringLiteral("the model is not BPE"));
    if (!isNullOrAbsent(model.value(QLatin1String("dropout"))))
        return refuse(QStringLiteral("BPE dropout is not supported"));
    if (!isNullOrAbsent(model.value(QLatin1String("unk_token"))))
        return refuse(QStringLiteral("an unknown token is not supported"));
    if (!isFalseOrAbsent(model.value(QLatin1String("byte_fallback"))))
        return refuse(QStringLiteral("byte fallback is not supported"));
    if (!isFalseOrAbsent(model.value(QLatin1String("ignore_merges"))))
        return refuse(QStringLiteral("ignore_merges is not supported"));
    if (!isEmptyStringOrAbsent(model.value(QLatin1String("continuing_subword_prefix")))
        || !isEmptyStringOrAbsent(model.value(QLatin1String("end_of_word_suffix"))))
        return refuse(QStringLiteral("subword affixes are not supported"));

    // Vocabulary.
    const QJsonValue vocabValue = model.value(QLatin1String("vocab"));
    if (!vocabValue.isObject())
        return refuse(QStringLiteral("the vocabulary is missing"));
    const QJsonObject vocab = vocabValue.toObject();
    d.vocabulary.reserve(vocab.size());
    int highest = -1;
    // Kept aside until the highest id is known, because the id table cannot be sized before the
    // added tokens are read too.
    std::vector<std::pair<int, QString>> entries;
    entries.reserve(vocab.size());
    for (auto it = vocab.constBegin(); it != vocab.constEnd(); ++it) {
        const std::optional<int> id = readId(it.value());
        if (!id)
            return refuse(QStringLiteral("a vocabulary id is not a valid number"));
        const QString token = it.key();
        // An empty token would stand for no bytes, so no text could lead to it.
        if (token.isEmpty())
            return refuse(QStringLiteral("the vocabulary has an empty token"));
        d.vocabulary.insert(token, *id);
        entries.emplace_back(*id, token);
        highest = std::max(highest, *id);
    }

    // Added tokens.
    const QJsonValue addedValue = root.value(QLatin1String("added_tokens"));
    if (!addedValue.isArray() && !isNullOrAbsent(addedValue))
        return refuse(QStringLiteral("the added tokens are not a list"));
    // The flag beside each token says whether it is special.
    std::vector<std::pair<AddedToken, bool>> added;
    for (const QJsonValue &v : addedValue.toArray()) {
        const QJsonObject a = v.toObject();
        const std::optional<int> id = readId(a.value(QLatin1String("id")));
        const QJsonValue content = a.value(QLatin1String("content"));
        // Empty content must be refused: it would match at every position in encode() without
        // moving forward, and its first character is read below.
        if (!id || !content.isString() || content.toString().isEmpty())
            return refuse(QStringLiteral("an added token has no valid id or content"));
        if (!isFalseOrAbsent(a.value(QLatin1String("lstrip"))) || !isFalseOrAbsent(a.value(QLatin1String("rstrip")))
            || !isFalseOrAbsent(a.value(QLatin1String("single_word"))))
            return refuse(QStringLiteral("added tokens that strip or match single words are not supported"));
        // encode() looks for added tokens in the raw text, before NFC is applied.
        if (!isFalseOrAbsent(a.value(QLatin1String("normalized"))))
            return refuse(QStringLiteral("added tokens matched after normalization are not supported"));
        const QJsonValue special = a.value(QLatin1String("special"));
        if (!special.isBool() && !isNullOrAbsent(special))
            return refuse(QStringLiteral("an added token's special flag is not a boolean"));
        added.push_back({AddedToken{content.toString(), *id}, special.toBool()});
        highest = std::max(highest, *id);
    }

    // The id table stays close to the number of tokens.
    const size_t count = entries.size() + added.size();
    // With 1000 tokens the table may have up to 2256 entries, so the highest id allowed is 2255.
    // This stops a few tokens with huge ids from claiming a large table. Without any token,
    // highest is -1 and the sum wraps to 0, which passes.
    if (size_t(highest) + 1 > 2 * count + 256)
        return refuse(QStringLiteral("the token ids leave too large a gap"));
    d.tokens.resize(size_t(highest) + 1);
    d.kinds.assign(size_t(highest) + 1, Kind::None);
    for (const auto &[id, token] : entries) {
        if (d.kinds[id] != Kind::None)
            return refuse(QStringLiteral("two vocabulary tokens share one id"));
        d.kinds[id] = Kind::Vocabulary;
        d.tokens[id] = token;
    }
    for (const auto &[token, special] : added) {
        if (d.addedIds.contains(token.content))
            return refuse(QStringLiteral("an added token is listed twice"));
        const Kind kind = special ? Kind::Special : Kind::Added;
        // An added token may repeat a vocabulary entry if id and text both agree; its kind then
        // replaces Vocabulary. A second added token on that id therefore falls into the next
        // branch and is refused.
        if (d.kinds[token.id] == Kind::Vocabulary) {
            if (d.tokens[token.id] != token.content)
                return refuse(QStringLiteral("an added token takes the id of another token"));
        } else if (d.kinds[token.id] != Kind::None) {
            return refuse(QStringLiteral("two added tokens share one id"));
        }
        d.kinds[token.id] = kind;
        d.tokens[token.id] = token.content;
        d.addedIds.insert(token.content, token.id);
        d.addedStarts[token.content.at(0).unicode()] = true;
        d.added.append(token);
    }
    // encode() takes the first match in this list, so longer tokens must come first: with "<a>"
    // and "<a>b" both added, the text "<a>b" has to give the second.
    std::stable_sort(d.added.begin(), d.added.end(),
                     [](const AddedToken &a, const AddedToken &b) { return a.content.size() > b.content.size(); });

    // Merges: [left, right] pairs (or "left right" strings), ranked by their order.
    const QJsonValue mergesValue = model.value(QLatin1String("merges"));
    if (!mergesValue.isArray())
        return refuse(QStringLiteral("the merges are missing"));
    const QJsonArray merges = mergesValue.toArray();
    d.merges.reserve(merges.size());
    int rank = 0;
    for (const QJsonValue &m : merges) {
        QString left, right;
        if (m.isArray() && m.toArray().size() == 2 && m.toArray().at(0).isString() && m.toArray().at(1).isString()) {
            left = m.toArray().at(0).toString();
            right = m.toArray().at(1).toString();
        } else if (m.isString()) {
            // "a b" gives two parts and is accepted; "a b c" gives three and is refused, as is a
            // string with no space.
            const QStringList parts = m.toString().split(QLatin1Char(' '));
            if (parts.size() != 2)
                return refuse(QStringLiteral("merge %1 is not a pair").arg(rank));
            left = parts.at(0);
            right = parts.at(1);
        } else {
            return refuse(QStringLiteral("merge %1 is not a pair").arg(rank));
        }
        // Both halves and the joined token must be vocabulary entries; being an added token alone
        // is not enough. Resolving them to ids now lets encodePiece() work without strings.
        const auto a = d.vocabulary.constFind(left);
        const auto b = d.vocabulary.constFind(right);
        const auto ab = d.vocabulary.constFind(left + right);
        if (a == d.vocabulary.constEnd() || b == d.vocabulary.constEnd() || ab == d.vocabulary.constEnd())
            return refuse(QStringLiteral("merge %1 uses a token outside the vocabulary").arg(rank));
        // A pair listed twice keeps its later rank.
        d.merges[pairKey(*a, *b)] = Merge{rank, *ab};
        ++rank;
    }

    // Every byte must have its symbol, so that no text is lost.
    const auto &alphabet = ByteLevel::byteToChar();
    for (int b = 0; b < 256; ++b) {
        // The lookup goes through the alphabet's character for the byte, not the byte value
        // itself, because the vocabulary is written in that alphabet.
        const auto it = d.vocabulary.constFind(QString(QChar(char16_t(alphabet[b]))));
        if (it == d.vocabulary.constEnd())
            return refuse(QStringLiteral("the vocabulary lacks the symbol of byte %1").arg(b));
        d.byteIds[b] = *it;
    }

    // Looked up among the added tokens only, so a plain vocabulary entry with this text does not
    // satisfy it.
    const auto end = d.addedIds.constFind(QStringLiteral("<|endoftext|>"));
    if (end == d.addedIds.constEnd())
        return refuse(QStringLiteral("the end-of-text token is missing"));
    d.endOfText = *end;
    return tokenizer;
}

// Scans from left to right and flushes the ordinary text before each added token. With
// "<|im_start|>" added, "a<|im_start|>b" matches at i = 1: "a" is encoded, the id appended, and
// start moves to 13, from where "b" is encoded after the loop.
QList<int> Tokenizer::encode(const QString &text, bool addSpecialTokens) const
{
    Q_UNUSED(addSpecialTokens) // the byte-level post-processor adds no tokens
    QList<int> out;
    const qsizetype n = text.size();
    qsizetype start = 0; // first character not yet encoded
    qsizetype i = 0;
    while (i < n) {
        const AddedToken *found = nullptr;
        if (d->addedStarts[text.at(i).unicode()]) {
            for (const AddedToken &token : d->added) { // longest first
                if (QStringView(text).mid(i).startsWith(token.content)) {
                    found = &token;
                    break;
                }
            }
        }
        if (!found) {
            ++i;
            continue;
        }
        encodeText(text.mid(start, i - start), out);
        out.append(found->id);
        i += found->content.size();
        // Scanning resumes behind the token, so matches cannot overlap.
        start = i;
    }
    encodeText(text.mid(start), out);
    return out;
}

QList<int> Tokenizer::encodeOrdinary(const QString &text) const
{
    QList<int> out;
    encodeText(text, out);
    return out;
}

// Normalizes before splitting, so composed and decomposed spellings of a character give the same
// pieces when NFC is on. Appends to out and leaves what is already there.
void Tokenizer::encodeText(const QString &text, QList<int> &out) const
{
    if (text.isEmpty())
        return;
    // The split yields byte offsets into this array, so it has to live until the last piece is
    // encoded.
    const QByteArray utf8 = (d->nfc ? text.normalized(QString::NormalizationForm_C) : text).toUtf8();
    for (const auto &[begin, end] : PreTokenizer::split(utf8))
        encodePiece(utf8.constData() + begin, end - begin, out);
}

// Appends the ids of one piece. It expects at least one byte, since the final walk starts by
// reading ids[0].
void Tokenizer::encodePiece(const char *bytes, qsizetype size, QList<int> &out) const
{
    // A single byte has nothing to merge with, so it skips both cache and queue.
    if (size == 1) {
        out.append(d->byteIds[static_cast<unsigned char>(bytes[0])]);
        return;
    }
    const bool cacheable = size <= cachedPieceLength;
    QByteArray key;
    if (cacheable) {
        // Makes its own copy of the bytes, because the key outlives the caller's buffer once it is
        // in the cache.
        key = QByteArray(bytes, size);
        QMutexLocker lock(&d->cacheMutex);
        const auto it = d->cache.constFind(key);
        if (it != d->cache.constEnd()) {
            out.append(*it);
            return;
        }
    }

    // Merge the lowest-ranked adjacent pair first (the leftmost among equals) until none is left.
    std::vector<int> ids(size);
    // The symbols form a doubly linked list over the byte positions, with -1 as the end on either
    // side. A merge keeps the left position and unlinks the right one, so nothing is shifted.
    std::vector<qsizetype> next(size), prev(size);
    for (qsizetype i = 0; i < size; ++i) {
        ids[i] = d->byteIds[static_cast<unsigned char>(bytes[i])];
        prev[i] = i - 1;
        next[i] = i + 1 < size ? i + 1 : -1;
    }
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
    // Queues the pair starting at pos if a merge exists for it. Positions without a left or right
    // neighbour are passed in freely and ignored here.
    auto consider = [&](qsizetype pos) {
        if (pos < 0 || next[pos] < 0)
            return;
        const auto it = d->merges.find(pairKey(ids[pos], ids[next[pos]]));
        if (it != d->merges.end())
            queue.push({it->second.rank, pos, it->second.id});
    };
    for (qsizetype i = 0; i + 1 < size; ++i)
        consider(i);
    while (!queue.empty()) {
        const Candidate top = queue.top();
        queue.pop();
        // The symbol was swallowed by a merge to its left, or has lost its right neighbour.
        if (ids[top.pos] < 0 || next[top.pos] < 0)
            continue;
        const qsizetype right = next[top.pos];
        const auto it = d->merges.find(pairKey(ids[top.pos], ids[right]));
        // The pair may have changed since it was queued. For "abc" with "b c" ranked 0 and "a b"
        // ranked 1, "bc" forms first; the entry for "a b" then finds "a" beside "bc", no longer
        // matches, and is skipped.
        if (it == d->merges.end() || it->second.id != top.id || it->second.rank != top.rank)
            continue;
        ids[top.pos] = top.id;
        ids[right] = -1;
        next[top.pos] = next[right];
        if (next[right] >= 0)
            prev[next[right]] = top.pos;
        // The new symbol makes new pairs on both sides, and these are the only ones that changed.
        consider(prev[top.pos]);
        consider(top.pos);
    }

    QList<int> word;
    // Position 0 is never swallowed, as a merge keeps its left position, so the walk can start
    // there.
    for (qsizetype i = 0; i >= 0; i = next[i])
        word.append(ids[i]);
    out.append(word);
    if (cacheable) {
        // The lock is not held while merging, so two threads may work out the same piece; both get
        // the same ids, and the second insert replaces an equal value.
        QMutexLocker lock(&d->cacheMutex);
        if (d->cache.size() >= cacheLimit)
            d->cache.clear();
        d->cache.insert(key, word);
    }
}

// Malformed sequences are judged on the joined bytes, not token by token, so a character split
// between two tokens is restored. Leaving out a special token joins the bytes on either side of
// it.
QString Tokenizer::decode(const QList<int> &ids, bool skipSpecialTokens) const
{
    QByteArray bytes;
    for (const int id : ids) {
        if (!hasToken(id))
            continue;
        if (skipSpecialTokens && d->kinds[id] == Kind::Special)
            continue;
        const QString &token = d->tokens[id];
        const std::optional<QByteArray> raw = ByteLevel::decode(token);
        // A token that cannot be read in the byte-level alphabet contributes its own text as
        // UTF-8.
        bytes.append(raw ? *raw : token.toUtf8());
    }
    return ByteLevel::decodeUtf8Lossy(bytes);
}

// Added tokens win over vocabulary entries with the same text. The vocabulary is searched in its
// byte-level spelling, so the argument must use that form.
std::optional<int> Tokenizer::tokenToId(const QString &token) const
{
    const auto added = d->addedIds.constFind(token);
    if (added != d->addedIds.constEnd())
        return *added;
    const auto it = d->vocabulary.constFind(token);
    if (it == d->vocabulary.constEnd())
        return std::nullopt;
    return *it;
}

// Returns the stored spelling; for vocabulary tokens that is the byte-level alphabet, not the
// readable text decode() gives.
std::optional<QString> Tokenizer::idToToken(int id) const
{
    if (!hasToken(id))
        return std::nullopt;
    return d->tokens[id];
}

bool Tokenizer::hasToken(int id) const
{
    // The sign and range tests come first, as they protect the index into kinds; decode() and
    // idToToken() rely on this check before they index the tables.
    return id >= 0 && size_t(id) < d->kinds.size() && d->kinds[id] != Kind::None;
}

bool Tokenizer::isSpecial(int id) const
{
    return hasToken(id) && d->kinds[id] == Kind::Special;
}

// Not -1 for a loaded tokenizer, because fromJson() fails without this token.
int Tokenizer::endOfTextId() const
{
    return d->endOfText;
}

// fromJson() refuses a model that names an unknown token, so there is none to report.
std::optional<int> Tokenizer::unknownTokenId() const
{
    return std::nullopt;
}

std::optional<int> Tokenizer::beginningOfSequenceId() const
{
    return std::nullopt;
}

// Gaps count as well, so this can exceed the number of tokens; an id below it still needs
// hasToken().
int Tokenizer::idLimit() const
{
    return int(d->kinds.size());
}
