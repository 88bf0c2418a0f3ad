/*
 * Doubles each ampersand in a copy, leaving the caller's string unchanged.
 */
#include "Surfaces/ButtonText.h"

namespace ButtonText {

QString fromData(const QString &title)
{
    QString text = title;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace ButtonText
