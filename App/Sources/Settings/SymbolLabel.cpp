#include "Settings/SymbolLabel.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"
#include "Surfaces/TextTone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

SymbolLabel::SymbolLabel(const QString &symbol, Tone tone, const QString &text, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_tone(tone)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(14, 14);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Brand::Font::callout());
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    setText(text);
    paintTone();
}

void SymbolLabel::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

void SymbolLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintTone();
}

void SymbolLabel::paintTone()
{
    const bool dark = TextTone::isDark(palette());
    QColor color;
    switch (m_tone) {
    case Tone::success:
        color = TextTone::color(TextTone::Success, dark);
        break;
    case Tone::warning:
        color = TextTone::color(TextTone::Warning, dark);
        break;
    case Tone::secondary:
        color = TextTone::color(TextTone::Secondary, dark);
        break;
    }
    m_icon->setPixmap(Symbol::icon(m_symbol, color, 14).pixmap(14, 14));
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, color);
    m_text->setPalette(textPalette);
}
