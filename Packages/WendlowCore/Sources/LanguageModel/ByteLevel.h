#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The GPT-2 byte-level alphabet: every byte value is written as one printable character, so
// that byte-pair tokens are ordinary strings. Bytes 0x21–0x7E, 0xA1–0xAC and 0xAE–0xFF stand for
// themselves; the other 68 bytes take the characters from U+0100 on, in byte order.
namespace ByteLevel {

// The character that stands for each byte.
const std::array<char32_t, 256> &byteToChar();

// The byte a character stands for, or none when it is not part of the alphabet.
std::optional<unsigned char> charToByte(char32_t c);

// The bytes a token of the alphabet stands for; none when the token holds a character
// outside the alphabet.
std::optional<QByteArray> decode(QStringView token);

// UTF-8 to text, every maximal ill-formed subsequence replaced by one U+FFFD (the
// WHATWG/Unicode practice, which is also what from_utf8_lossy and TextDecoder do).
QString decodeUtf8Lossy(const QByteArray &bytes);

} // namespace ByteLevel
