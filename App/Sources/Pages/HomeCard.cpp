#include "Pages/HomeCard.h"

#include "Surfaces/Brand.h"
#include "Surfaces/TextTone.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace HomeCard {

CardBackground *wrap(QWidget *owner, QWidget *content, CardBackground::Look look)
{
    auto *card = new CardBackground(content, look, owner);
    // The card keeps its content at the top; here the content also takes the card's width,
    // so wrapping texts and trailing buttons line up with the card's edges.
    card->layout()->setAlignment(content, Qt::AlignTop);
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    return card;
}

QVBoxLayout *column(QWidget *content, int spacing)
{
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Brand::Font::bodySemibold());
    return label;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Brand::Font::callout());
    TextTone::apply(label, TextTone::Secondary);
    return label;
}

} // namespace HomeCard
