#include "ModelSettingFiles.h"

#include "LanguageModelError.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace ModelSettingFiles {

namespace {
constexpr qint64 maxSettingFileBytes = 16 * 1024 * 1024;
}

QByteArray readSettingFile(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw LanguageModelError(QStringLiteral("The model folder lacks a readable %1.").arg(name));
    if (file.size() > maxSettingFileBytes)
        throw LanguageModelError(QStringLiteral("%1 is too large to be a model setting file.").arg(name));
    return file.readAll();
}

QJsonObject readSettingObject(const QString &folder, const QString &name)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readSettingFile(folder, name), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw LanguageModelError(QStringLiteral("%1 is not a JSON object.").arg(name));
    return document.object();
}

} // namespace ModelSettingFiles
