/*
 * Decides whether a text about to be inserted keeps its last period. focusedField asks for
 * accessibility trust, reads the focused element and has field sort it into single-line,
 * multi-line or unknown; adjust then applies the rule to the text with that result. An unknown
 * field is treated like a multi-line one, so only addresses lose their period there.
 */
#include "FinalPeriod.h"

#include "AccessibilityAccess.h"
#include "FocusTracker.h"

#include <QRegularExpression>

FinalPeriod::Field FinalPeriod::field(bool accessibility, const FocusedElement &element)
{
    if (!accessibility || !element.present)
        return Field::unknown;
    // The multi-line state is tested first and wins if an element reports both.
    if (element.multiLineState)
        return Field::multiLine;
    if (element.singleLineState)
        return Field::singleLine;
    using Role = FocusedElement::Role;
    if (element.role == Role::document)
        return Field::multiLine;
    // Some toolkits state neither: an editable entry, combo box or spin button is one line.
    if (element.isEditable()
        && (element.role == Role::text || element.role == Role::comboBox
            || element.role == Role::spinButton))
        return Field::singleLine;
    return Field::unknown;
}

QFuture<FinalPeriod::Field> FinalPeriod::focusedField()
{
    // Both branches return a future, so the result is a future within a future, which unwrap
    // flattens.
    return AccessibilityAccess::trusted()
        .then(&FocusTracker::shared(),
              [](bool trusted) {
                  if (!trusted)
                      return QtFuture::makeReadyFuture(Field::unknown);
                  return FocusTracker::shared().focusedElement().then(
                      &FocusTracker::shared(), [](const FocusedElement &element) { return field(true, element); });
              })
        .unwrap();
}

QString FinalPeriod::adjust(const QString &text, Field field)
{
    // Two or more periods at the end count as an ellipsis and stay.
    if (!text.endsWith(u'.') || text.endsWith(QStringLiteral("..")))
        return text;
    const QString rest = text.chopped(1);
    // Tested before the field kind, so "example.com." becomes "example.com" in every field.
    if (isAddress(rest))
        return rest;
    if (field != Field::singleLine)
        return text;
    static const QRegularExpression sentenceBreak(QStringLiteral("[.!?]\\s"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    if (rest.contains(sentenceBreak))
        return text;
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    // Twelve words can still lose the period; thirteen keep it.
    if (words.size() >= 13)
        return text;
    if (words.isEmpty())
        return rest;
    // A period inside the last word suggests an abbreviation: "at 5 p.m." stays whole, while "see
    // you soon." loses its period.
    return words.last().contains(u'.') ? text : rest;
}

bool FinalPeriod::isAddress(const QString &text)
{
    static const QRegularExpression webAddress(
        QStringLiteral("\\A(?:https?://)?(?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,}(?:[/?#][^\\s]*)?\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression mailAddress(
        QStringLiteral("\\A[A-Za-z0-9._%+-]+@(?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,}\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return webAddress.match(text).hasMatch() || mailAddress.match(text).hasMatch();
}
