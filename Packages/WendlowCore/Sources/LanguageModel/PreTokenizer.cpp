#include "PreTokenizer.h"

#include <QChar>

#include <vector>

namespace PreTokenizer {

const char pattern[] =
    "(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+|\\p{N}| ?[^\\s\\p{L}\\p{N}]+[\\r\\n]*"
    "|\\s*[\\r\\n]+|\\s+(?!\\S)|\\s+";

namespace {

enum Class : unsigned char {
    Letter = 1,
    Number = 2,
    Space = 4,     // \s: the Unicode White_Space property
    LineBreak = 8, // \r or \n
};

struct Char
{
    char32_t code;
    unsigned char cls;
    qsizetype offset; // byte offset of the character in the text
};

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

unsigned char classify(char32_t c)
{
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return Letter;
        if (c >= '0' && c <= '9')
            return Number;
        if (c == '\r' || c == '\n')
            return Space | LineBreak;
        return isWhiteSpace(c) ? Space : 0;
    }
    if (isWhiteSpace(c))
        return Space;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return Letter;
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return Number;
    default:
        return 0;
    }
}

// Decodes UTF-8 into characters; a malformed sequence becomes one U+FFFD per byte.
std::vector<Char> decode(const QByteArray &utf8)
{
    std::vector<Char> chars;
    chars.reserve(utf8.size());
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.constData());
    const qsizetype n = utf8.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        char32_t code = 0xFFFD;
        int length = 1;
        int need = 0;
        char32_t minimum = 0;
        if (b < 0x80) {
            code = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            need = 1, code = b & 0x1F, minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, code = b & 0x0F, minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, code = b & 0x07, minimum = 0x10000;
        } else {
            code = 0xFFFD;
        }
        if (need > 0) {
            bool ok = i + need < n;
            for (int k = 1; ok && k <= need; ++k) {
                if ((s[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    code = (code << 6) | (s[i + k] & 0x3F);
            }
            if (ok && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                length = 1 + need;
            else
                code = 0xFFFD;
        }
        const unsigned char cls = code == 0xFFFD && length == 1 && b >= 0x80 ? 0 : classify(code);
        chars.push_back({code, cls, i});
        i += length;
    }
    return chars;
}

char32_t foldAscii(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    if (c == 0x017F) // LATIN SMALL LETTER LONG S folds to s
        return 's';
    return c;
}

// Length in characters of the contraction (?i:'s|'t|'re|'ve|'m|'ll|'d) at i, or 0.
qsizetype contraction(const std::vector<Char> &c, qsizetype i)
{
    const qsizetype n = qsizetype(c.size());
    if (c[i].code != '\'' || i + 1 >= n)
        return 0;
    const char32_t a = foldAscii(c[i + 1].code);
    if (a == 's' || a == 't' || a == 'm' || a == 'd')
        return 2;
    if (i + 2 >= n)
        return 0;
    const char32_t b = foldAscii(c[i + 2].code);
    if ((a == 'r' && b == 'e') || (a == 'v' && b == 'e') || (a == 'l' && b == 'l'))
        return 3;
    return 0;
}

bool isOther(unsigned char cls)
{
    return (cls & (Letter | Number | Space)) == 0;
}

// Length in characters of the match that starts at i (always at least one).
qsizetype matchAt(const std::vector<Char> &c, qsizetype i)
{
    const qsizetype n = qsizetype(c.size());

    if (const qsizetype k = contraction(c, i))
        return k;

    // [^\r\n\p{L}\p{N}]?\p{L}+
    {
        qsizetype j = i;
        if (!(c[i].cls & (Letter | Number | LineBreak)) && i + 1 < n && (c[i + 1].cls & Letter))
            j = i + 1;
        if (c[j].cls & Letter) {
            while (j < n && (c[j].cls & Letter))
                ++j;
            return j - i;
        }
    }

    // \p{N}
    if (c[i].cls & Number)
        return 1;

    // ' ?[^\s\p{L}\p{N}]+[\r\n]*'
    {
        qsizetype j = i;
        if (c[i].code == ' ' && i + 1 < n && isOther(c[i + 1].cls))
            j = i + 1;
        if (isOther(c[j].cls)) {
            while (j < n && isOther(c[j].cls))
                ++j;
            while (j < n && (c[j].cls & LineBreak))
                ++j;
            return j - i;
        }
    }

    // What is left at i is white space.
    qsizetype end = i;
    qsizetype lastBreak = -1;
    while (end < n && (c[end].cls & Space)) {
        if (c[end].cls & LineBreak)
            lastBreak = end;
        ++end;
    }
    if (lastBreak >= 0) // \s*[\r\n]+
        return lastBreak + 1 - i;
    if (end == n) // \s+(?!\S) at the end of the text
        return end - i;
    if (end - i >= 2) // \s+(?!\S) leaves the last blank to the next piece
        return end - 1 - i;
    return end - i; // \s+
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> split(const QByteArray &utf8)
{
    QList<std::pair<qsizetype, qsizetype>> pieces;
    const std::vector<Char> chars = decode(utf8);
    const qsizetype n = qsizetype(chars.size());
    qsizetype i = 0;
    while (i < n) {
        const qsizetype length = matchAt(chars, i);
        const qsizetype j = i + length;
        pieces.append({chars[i].offset, j < n ? chars[j].offset : utf8.size()});
        i = j;
    }
    return pieces;
}

} // namespace PreTokenizer
