/*
 * Builds, checks and serialises the lists of model files that downloads are compared with.
 * fromJson() judges each file entry by its own fields and by the names already taken, but leaves
 * the repository and revision to namingProblem(), so a parsed manifest needs that second call
 * before its names are used in paths or addresses. Which hash field is filled decides the hash
 * kind, and with it the algorithm and the prefix that startHash() feeds in before the content.
 */
#include "ModelManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Plain checks without regular expressions: this runs before every transcription.
bool isPlainFileName(const QString &name)
{
    // The emptiness test comes first because at(0) needs a character. Refusing a leading dot rules
    // out "." and "..", and the loop refuses "/", so a plain name stays one path component.
    if (name.isEmpty() || name.size() > 128 || name.at(0) == QLatin1Char('.') || name.at(0) == QLatin1Char('-'))
        return false;
    for (const QChar c : name) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('.')
            || c == QLatin1Char('-');
        if (!allowed)
            return false;
    }
    return true;
}

bool isHashHex(const QByteArray &hex, ModelFile::HashKind kind)
{
    // A SHA-256 has 64 hexadecimal digits and a git blob id 40. Upper-case digits are refused
    // below.
    if (hex.size() != (kind == ModelFile::HashKind::sha256 ? 64 : 40))
        return false;
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

ContentHash::Algorithm ModelFile::hashAlgorithm() const
{
    return hashKind() == HashKind::gitBlob ? ContentHash::Algorithm::sha1 : ContentHash::Algorithm::sha256;
}

void ModelFile::startHash(ContentHash &digest) const
{
    // For a 5-byte file the digest first gets "blob 5" and one NUL byte. A SHA-256 file gets no
    // prefix, so calling this for either kind is fine.
    if (hashKind() == HashKind::gitBlob)
        digest.addData(QByteArray("blob ") + QByteArray::number(size) + QByteArray(1, '\0'));
}

qint64 ModelManifest::totalBytes() const
{
    qint64 total = 0;
    for (const ModelFile &f : files)
        total += f.size;
    return total;
}

const ModelFile *ModelManifest::file(const QString &name) const
{
    // The pointer leads into files, so it holds only while the manifest lives and the list is
    // unchanged.
    for (const ModelFile &f : files) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

QString ModelManifest::folderName() const
{
    return repository.section(QLatin1Char('/'), -1);
}

QString ModelManifest::namingProblem() const
{
    const QStringList parts = repository.split(QLatin1Char('/'));
    // Splitting "a/b/c" gives three parts and "a" gives one, so both are refused. "a/" gives an
    // empty second part, which is no plain name.
    if (parts.size() != 2 || !isPlainFileName(parts.at(0)) || !isPlainFileName(parts.at(1)))
        return QStringLiteral("the repository is not owner/name of two plain names");
    if (!isPlainFileName(revision))
        return QStringLiteral("the revision is not a plain name");
    for (const ModelFile &f : files) {
        if (!isPlainFileName(f.name))
            return QStringLiteral("a file name is not a plain name");
    }
    return {};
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
        // A missing or non-numeric size becomes -1, which the check below refuses. A size of 0 is
        // accepted.
        file.size = size.isDouble() ? qint64(size.toDouble(-1)) : -1;
        const bool gitBlob = entry.contains(QLatin1String("gitBlob"));
        (gitBlob ? file.gitBlob : file.sha256) =
            entry.value(QLatin1String(gitBlob ? "gitBlob" : "sha256")).toString().toLatin1();
        // One bad entry refuses the whole manifest. An entry that is no object has an empty name
        // and fails here, as does one with both hash keys or a name that an earlier entry already
        // took.
        if (!isPlainFileName(file.name) || file.size < 0 || !isHashHex(file.hash(), file.hashKind())
            || (gitBlob && entry.contains(QLatin1String("sha256")))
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
                                {f.hashKind() == ModelFile::HashKind::gitBlob ? QStringLiteral("gitBlob")
                                                                               : QStringLiteral("sha256"),
                                 QString::fromLatin1(f.hash())}});
    }
    const QJsonObject object{{QStringLiteral("repository"), repository},
                             {QStringLiteral("revision"), revision},
                             {QStringLiteral("files"), list}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
