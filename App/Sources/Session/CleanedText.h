#pragma once

#include <QString>

#include <optional>

// The text a dictation types, and what was heard when the cleanup rewrote it.
struct CleanedText
{
    QString text;
    std::optional<QString> original;
};
