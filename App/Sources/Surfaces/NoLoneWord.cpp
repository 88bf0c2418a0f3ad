#include "Surfaces/NoLoneWord.h"

#include <QEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace NoLoneWord {

namespace {

// Rich text as a label reads it: asked for, or guessed from the text.
bool isRich(const QString &text, Qt::TextFormat format)
{
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// The text laid out as a label lays it out: no document margin, the label's font.
void fill(QTextDocument &document, const QString &text, Qt::TextFormat format, const QFont &font)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    if (isRich(text, format))
        document.setHtml(text);
    else
        document.setPlainText(text);
}

// Whether a paragraph ends with a line that holds a single word.
bool hasLoneWord(const QTextDocument &document)
{
    // The document lays itself out only when asked for its size.
    document.size();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (lines < 2)
            continue;
        const QTextLine last = layout->lineAt(lines - 1);
        const QString words = block.text().mid(last.textStart(), last.textLength()).trimmed();
        if (!words.isEmpty() && !words.contains(QLatin1Char(' ')))
            return true;
    }
    return false;
}

// The width of the widest line: any width from there up to the present one breaks the lines
// just the same.
double widestLine(const QTextDocument &document)
{
    double widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    }
    return widest;
}

// Follows the label and sets the room it keeps free at its trailing side.
class Keeper : public QObject
{
public:
    explicit Keeper(QLabel *label) : QObject(label), m_label(label) { label->installEventFilter(this); }

    void fit()
    {
        const QMargins margins = m_label->contentsMargins();
        const bool right = m_label->alignment() & Qt::AlignRight;
        // The width the label had without the room this keeps free.
        const int width = m_label->width() - margins.left() - margins.right() + m_room;
        const QString text = m_label->text();
        if (width <= 0 || (text == m_text && width == m_width && m_label->font() == m_font))
            return;
        m_text = text;
        m_width = width;
        m_font = m_label->font();
        const int room = width - wrapWidth(text, isRich(text, m_label->textFormat()) ? Qt::RichText : Qt::PlainText, m_font, width);
        if (room == m_room)
            return;
        QMargins kept = margins;
        if (right)
            kept.setLeft(kept.left() + room - m_room);
        else
            kept.setRight(kept.right() + room - m_room);
        m_room = room;
        m_label->setContentsMargins(kept);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        // A new text shows at the next paint: the room is set before the label draws it.
        case QEvent::Paint:
            fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLabel *m_label;
    QString m_text;
    QFont m_font;
    int m_width = -1;
    int m_room = 0;
};

} // namespace

bool endsOnLoneWord(const QString &text, Qt::TextFormat format, const QFont &font, int width)
{
    QTextDocument document;
    fill(document, text, format, font);
    document.setTextWidth(width);
    return hasLoneWord(document);
}

int wrapWidth(const QString &text, Qt::TextFormat format, const QFont &font, int width)
{
    QTextDocument document;
    fill(document, text, format, font);
    // Each step narrows the text just below its widest line, the least that breaks a line anew,
    // until no paragraph ends on one word; a text a quarter narrower is too narrow.
    for (int tried = width; tried >= width * 3 / 4;) {
        document.setTextWidth(tried);
        if (!hasLoneWord(document))
            return tried;
        tried = int(std::ceil(widestLine(document))) - 1;
    }
    return width;
}

void keep(QLabel *label)
{
    auto *keeper = new Keeper(label);
    keeper->fit();
}

} // namespace NoLoneWord
