/*
 * Translates between bytes and the printable characters that stand for them, and turns raw bytes
 * into text. Both lookup tables are built together on first use and are read-only afterwards, so
 * the two directions agree. A token goes through decode() to bytes; decodeUtf8Lossy() then makes
 * text of bytes, which may be cut in the middle of a character.
 */
#include "ByteLevel.h"

namespace ByteLevel {

namespace {

struct Tables
{
    std::array<char32_t, 256> toChar{};
    std::array<short, 324> toByte{}; // every character of the alphabet is below U+0144

    Tables()
    {
        toByte.fill(-1);
        char32_t next = 256;
        for (int b = 0; b < 256; ++b) {
            const bool printable = (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE);
            // Bytes without a printable form take the next free character in order: 0x00 becomes
            // U+0100, and the space 0x20, the 33rd of them, becomes U+0120.
            toChar[b] = printable ? char32_t(b) : next++;
            toByte[toChar[b]] = short(b);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

const std::array<char32_t, 256> &byteToChar()
{
    return tables().toChar;
}

std::optional<unsigned char> charToByte(char32_t c)
{
    const auto &t = tables().toByte;
    // The bound is tested before indexing. Characters below 256 can be absent too: a plain space
    // has -1, since its byte is written as U+0120.
    if (c >= t.size() || t[c] < 0)
        return std::nullopt;
    return static_cast<unsigned char>(t[c]);
}

std::optional<QByteArray> decode(QStringView token)
{
    QByteArray out;
    out.reserve(token.size());
    for (const QChar c : token) {
        const std::optional<unsigned char> b = charToByte(c.unicode());
        if (!b)
            return std::nullopt;
        out.append(char(*b));
    }
    return out;
}

QString decodeUtf8Lossy(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.append(QChar(b));
            ++i;
            continue;
        }
        int need;
        char32_t code;
        // Four lead bytes narrow this range: E0 and F0 to shut out overlong forms, ED to shut out
        // surrogates, F4 to stay within U+10FFFF.
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1, code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, code = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, code = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            out.append(QChar(QChar::ReplacementCharacter));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int got = 0;
        while (got < need && j < n) {
            const unsigned char c = s[j];
            const unsigned char lo = got == 0 ? low : 0x80;
            const unsigned char hi = got == 0 ? high : 0xBF;
            // The offending byte is not consumed, so it is decoded afresh in the next round: E2 82
            // 41 gives one U+FFFD and then "A".
            if (c < lo || c > hi)
                break;
            code = (code << 6) | (c & 0x3F);
            ++j;
            ++got;
        }
        if (got == need)
            out.append(QChar::fromUcs4(code)); // not QString::fromUcs4, which drops a U+FEFF
        else
            out.append(QChar(QChar::ReplacementCharacter));
        i = j;
    }
    return out;
}

} // namespace ByteLevel
