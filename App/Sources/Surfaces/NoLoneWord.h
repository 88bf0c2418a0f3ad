#pragma once

#include <QFont>
#include <QString>

class QLabel;

// Keeps a wrapping label from leaving one word alone on the last line of a paragraph: the
// label wraps its text a little narrower than its width, just enough for the line before to
// hand a word down. The texts stay as they are; only where the lines break changes.
namespace NoLoneWord {

// Whether a paragraph of the text, wrapped at that width, ends with a line of one word.
bool endsOnLoneWord(const QString &text, Qt::TextFormat format, const QFont &font, int width);
// The width, at most `width`, at which no paragraph ends on a lone word; `width` itself when
// none does there or when only a much narrower text would help.
int wrapWidth(const QString &text, Qt::TextFormat format, const QFont &font, int width);

// Makes the label wrap so, again whenever its text, font or width changes. The room it keeps
// free lies at the side the text is not aligned to.
void keep(QLabel *label);

} // namespace NoLoneWord
