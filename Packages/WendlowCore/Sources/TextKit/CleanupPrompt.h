#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed conversation the cleanup model sees before the user's dictation.
namespace CleanupPrompt {

struct Example
{
    QString dictation;
    QString cleaned;
};

// The instruction text, with the speaker's names and terms appended when any are left after
// trimming.
QString instructions(const QStringList &terms);
const QList<Example> &examples();

} // namespace CleanupPrompt
