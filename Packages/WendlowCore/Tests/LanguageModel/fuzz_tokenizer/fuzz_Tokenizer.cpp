// Input: one selector byte, then the payload.
//   0: the payload is a tokenizer.json; when it loads, texts are encoded and decoded with it.
//   1: the payload is a config.json / generation_config.json object for the stop-token rule,
//      and a tokenizer_config.json.
//   otherwise: the payload is text (UTF-8, possibly malformed) for the tiny tokenizer.
#include "LanguageModel/ChatPrompt.h"
#include "LanguageModel/PreTokenizer.h"
#include "LanguageModel/StopTokens.h"
#include "LanguageModel/Tokenizer.h"
#include "LanguageModel/TokenizerConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

const Tokenizer &tiny()
{
    static const std::unique_ptr<Tokenizer> tokenizer = [] {
        QFile file(QStringLiteral(TINY_TOKENIZER));
        check(file.open(QIODevice::ReadOnly));
        auto t = Tokenizer::fromJson(file.readAll(), nullptr);
        check(t != nullptr);
        return t;
    }();
    return *tokenizer;
}

void roundTrip(const Tokenizer &tokenizer, const QString &text)
{
    const QString normalized = text.normalized(QString::NormalizationForm_C);
    const QList<int> ids = tokenizer.encode(text);
    for (const int id : ids)
        check(tokenizer.hasToken(id));
    check(tokenizer.decode(ids) == normalized);
    check(tokenizer.decode(tokenizer.encodeOrdinary(text)) == normalized);
    tokenizer.decode(ids, true);
}

void fuzzTokenizerJson(const QByteArray &payload)
{
    QString error;
    const std::unique_ptr<Tokenizer> tokenizer = Tokenizer::fromJson(payload, &error);
    if (!tokenizer) {
        check(!error.isEmpty());
        return;
    }
    roundTrip(*tokenizer, QStringLiteral("hello world <|im_end|>\r\n 12 café 👍 it's"));
    tokenizer->decode({-1, 0, 1, 255, 256, tokenizer->idLimit(), tokenizer->endOfTextId()});
    ChatPrompt(QStringLiteral("s"), {}, QStringLiteral("u")).tokens(*tokenizer);
}

void fuzzConfig(const QByteArray &payload)
{
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    QString error;
    const auto ids = StopTokens::fromConfigs(object, object.value(QLatin1String("generation")).toObject(), tiny(), &error);
    check(ids.has_value() || !error.isEmpty());
    error.clear();
    const auto config = TokenizerConfig::fromJson(payload, &error);
    check(config.has_value() != !error.isEmpty());
}

void fuzzText(const QByteArray &payload)
{
    // The pieces cover the bytes in order, without gaps.
    qsizetype at = 0;
    for (const auto &[begin, end] : PreTokenizer::split(payload)) {
        check(begin == at && end > begin);
        at = end;
    }
    check(at == payload.size());

    // The same bytes as UTF-16, lone surrogates included: no round trip, but no fault either.
    const QString utf16(reinterpret_cast<const QChar *>(payload.constData()), payload.size() / 2);
    tiny().decode(tiny().encode(utf16));

    const QString text = QString::fromUtf8(payload);
    roundTrip(tiny(), text);
    const ChatPrompt prompt(text, {{ChatMessage::Role::User, text}, {ChatMessage::Role::Assistant, text}}, text);
    const auto ids = prompt.tokens(tiny());
    const auto prefix = prompt.prefixTokens(tiny());
    check(ids && prefix && prefix->size() < ids->size() && ids->mid(0, prefix->size()) == *prefix);
    check(tiny().decode(*ids) == prompt.render().normalized(QString::NormalizationForm_C));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0]) {
    case 0:
        fuzzTokenizerJson(payload);
        break;
    case 1:
        fuzzConfig(payload);
        break;
    default:
        fuzzText(payload);
        break;
    }
    return 0;
}
