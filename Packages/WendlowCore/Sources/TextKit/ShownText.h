#pragma once

#include <QString>

// Text from outside (a settings file, a device's name) as it may be shown: without the
// characters that change how a text reads while showing nothing themselves.
namespace ShownText {

// The text without control characters (line breaks and tabs included), direction marks,
// embeddings, overrides and isolates, and line and paragraph separators.
QString withoutHidden(const QString &text);

} // namespace ShownText
