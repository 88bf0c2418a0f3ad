#include "ModelManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

bool isPlainFileName(const QString &name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}$"));
    return allowed.match(name).hasMatch() && name != QLatin1String("..");
}

bool isSha256Hex(const QByteArray &hex)
{
    static const QRegularExpression allowed(QStringLiteral("^[0-9a-f]{64}$"));
    return allowed.match(QString::fromLatin1(hex)).hasMatch();
}

} // namespace

qint64 ModelManifest::totalBytes() const
{
    qint64 total = 0;
    for (const ModelFile &f : files)
        total += f.size;
    return total;
}

const ModelFile *ModelManifest::file(const QString &name) const
{
    for (const ModelFile &f : files) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

std::optional<ModelManifest> ModelManifest::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ModelManifest manifest;
    manifest.repository = object.value(QLatin1String("repository")).toString();
    manifest.revision = object.value(QLatin1String("revision")).toString();
    const QJsonValue list = object.value(QLatin1String("files"));
    if (!list.isArray() || list.toArray().isEmpty())
        return std::nullopt;
    for (const QJsonValue &value : list.toArray()) {
        const QJsonObject entry = value.toObject();
        ModelFile file;
        file.name = entry.value(QLatin1String("name")).toString();
        const QJsonValue size = entry.value(QLatin1String("size"));
        file.size = size.isDouble() ? qint64(size.toDouble(-1)) : -1;
        file.sha256 = entry.value(QLatin1String("sha256")).toString().toLatin1();
        if (!isPlainFileName(file.name) || file.size < 0 || !isSha256Hex(file.sha256)
            || manifest.file(file.name))
            return std::nullopt;
        manifest.files.append(file);
    }
    return manifest;
}

QByteArray ModelManifest::toJson() const
{
    QJsonArray list;
    for (const ModelFile &f : files) {
        list.append(QJsonObject{{QStringLiteral("name"), f.name},
                                {QStringLiteral("size"), double(f.size)},
                                {QStringLiteral("sha256"), QString::fromLatin1(f.sha256)}});
    }
    const QJsonObject object{{QStringLiteral("repository"), repository},
                             {QStringLiteral("revision"), revision},
                             {QStringLiteral("files"), list}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
