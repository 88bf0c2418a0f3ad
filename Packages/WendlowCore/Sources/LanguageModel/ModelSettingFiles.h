#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The small setting files of a model folder (config.json, generation_config.json,
// model.safetensors.index.json), read with a size limit. Both throw LanguageModelError naming
// the file.
namespace ModelSettingFiles {

QByteArray readSettingFile(const QString &folder, const QString &name);
// The file's content, which must be one JSON object.
QJsonObject readSettingObject(const QString &folder, const QString &name);

} // namespace ModelSettingFiles
