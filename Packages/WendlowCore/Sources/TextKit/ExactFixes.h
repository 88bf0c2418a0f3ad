#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user's exact fixes: heard forms replaced by the written form, whole words only,
// ignoring letter case and accents.
namespace ExactFixes {

struct Rule
{
    QStringList variants; // heard forms, already trimmed
    QString replacement;  // inserted as it stands
};

QString apply(const QList<Rule> &rules, const QString &text);
QString replaceWholeWords(const QString &heard, const QString &replacement, const QString &text);

} // namespace ExactFixes
