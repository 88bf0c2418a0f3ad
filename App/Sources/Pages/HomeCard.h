#pragma once

#include "Surfaces/CardBackground.h"

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// The pieces the Home page's cards share: a card whose content takes the full width, and the
// labels of its texts (always plain text: nothing in them is read as markup).
namespace HomeCard {

// Puts `content` on a card inside `owner`, filling it.
CardBackground *wrap(QWidget *owner, QWidget *content, CardBackground::Look look = CardBackground::Look::plain());

// The content's column, without margins.
QVBoxLayout *column(QWidget *content, int spacing);
// A headline ("Your last dictation", "Good to know").
QLabel *headline(const QString &text, QWidget *parent);
// Wrapping text in the callout style and the secondary colour.
QLabel *note(const QString &text, QWidget *parent);

} // namespace HomeCard
