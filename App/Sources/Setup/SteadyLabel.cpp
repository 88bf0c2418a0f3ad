#include "Setup/SteadyLabel.h"

#include <algorithm>

SteadyLabel::SteadyLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // The text starts at the top of the room it keeps, beside the mark.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void SteadyLabel::setTexts(const QStringList &texts, int narrower)
{
    if (texts == m_texts && narrower == m_narrower)
        return;
    m_texts = texts;
    m_narrower = narrower;
    updateGeometry();
}

int SteadyLabel::heightOf(const QString &text, int width) const
{
    // A label of the same font and margins, measured with the other text: the same line
    // breaking as this one's.
    QLabel measure;
    measure.setTextFormat(Qt::PlainText);
    measure.setWordWrap(true);
    measure.setFont(font());
    measure.setMargin(margin());
    measure.setIndent(indent());
    measure.setContentsMargins(contentsMargins());
    measure.setText(text);
    return measure.heightForWidth(width);
}

int SteadyLabel::heightForWidth(int width) const
{
    int tallest = QLabel::heightForWidth(width);
    const int narrowest = std::max(1, width - m_narrower);
    for (const QString &text : m_texts)
        tallest = std::max(tallest, heightOf(text, narrowest));
    return tallest;
}

QSize SteadyLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), heightForWidth(hint.width())};
}

