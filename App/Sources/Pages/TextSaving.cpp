#include "Pages/TextSaving.h"

#include "SpeechKit/TranscriptFile.h"

#include <QFileInfo>

namespace TextSaving {

QStringList nameFilters()
{
    return {QStringLiteral("Plain text (*.txt)")};
}

QString withTextExtension(const QString &name)
{
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name;
}

QUrl saveAs(const QString &text, const QUrl &chosen)
{
    const QUrl folder = chosen.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    const QString name = chosen.fileName();
    if (name.isEmpty())
        return {};
    return TranscriptFile::writeNew(text, folder, withTextExtension(name));
}

} // namespace TextSaving
