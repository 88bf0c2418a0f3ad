#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// Splits normalized text into the pieces that byte-pair encoding works on, the way the
// Qwen2/Qwen3 tokenizers do with their split pattern
//   (?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}| ?[^\s\p{L}\p{N}]+[\r\n]*|\s*[\r\n]+|\s+(?!\S)|\s+
// with Oniguruma's Unicode meaning of \p{L}, \p{N} and \s (the White_Space property).
// The scanner is written out by hand: the alternatives are tried in order at each position,
// with the backtracking the pattern implies.
namespace PreTokenizer {

// The one pattern this scanner implements, as tokenizer.json spells it.
extern const char pattern[];

// Byte ranges [begin, end) of the pieces of a UTF-8 text, in order, covering it entirely.
// Each byte of a malformed UTF-8 sequence counts as one character that is neither letter,
// number nor space.
QList<std::pair<qsizetype, qsizetype>> split(const QByteArray &utf8);

} // namespace PreTokenizer
