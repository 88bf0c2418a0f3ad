/*
 * Shows a small symbol beside wrapping, selectable text, each in the colour of a tone. The icon is
 * a pixmap drawn in a fixed colour, so paintTone() has to run again whenever a tone or the palette
 * changes.
 */
#include "Settings/SymbolLabel.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

// The text starts in the tone of the symbol; setTextTone() later changes the text alone.
SymbolLabel::SymbolLabel(const QString &symbol, Tone tone, const QString &text, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_tone(tone), m_textTone(tone)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(14, 14);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    // Markup in a text is shown literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Brand::Font::callout());
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    setText(text);
    paintTone();
}

void SymbolLabel::setTextTone(Tone tone)
{
    m_textTone = tone;
    paintTone();
}

void SymbolLabel::setText(const QString &text)
{
    m_text->setText(text);
    // Set together with the text, so that assistive tools read the current wording.
    setAccessibleName(text);
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

void SymbolLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // paintTone() changes the palette of the child label, not of this widget, so it does not
    // trigger this branch again.
    if (event->type() == QEvent::PaletteChange)
        paintTone();
}

QColor SymbolLabel::color(Tone tone, bool dark)
{
    switch (tone) {
    case Tone::success:
        return TextTone::color(TextTone::Success, dark);
    case Tone::warning:
        return TextTone::color(TextTone::Warning, dark);
    case Tone::secondary:
        break;
    }
    return TextTone::color(TextTone::Secondary, dark);
}

void SymbolLabel::paintTone()
{
    const bool dark = TextTone::isDark(palette());
    m_icon->setPixmap(Symbol::icon(m_symbol, color(m_tone, dark), 14).pixmap(14, 14));
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, color(m_textTone, dark));
    m_text->setPalette(textPalette);
}
