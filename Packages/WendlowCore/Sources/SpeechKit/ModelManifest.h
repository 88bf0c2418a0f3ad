#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One file of a downloadable model: its name in the model folder, its exact size and the
// lower-case hexadecimal SHA-256 of its content.
struct ModelFile
{
    QString name;
    qint64 size = 0;
    QByteArray sha256;

    friend bool operator==(const ModelFile &, const ModelFile &) = default;
};

// The files of one model at one pinned revision of its repository on the model library.
// It is data to check downloads against, never trusted on its own: every file that is used must
// have passed its size and hash.
struct ModelManifest
{
    QString repository;
    QString revision;
    QList<ModelFile> files;

    qint64 totalBytes() const;
    const ModelFile *file(const QString &name) const;

    // JSON form: {"repository": …, "revision": …, "files": [{"name", "size", "sha256"}, …]}.
    // Refuses names that are not plain file names, negative sizes and malformed hashes.
    static std::optional<ModelManifest> fromJson(const QByteArray &json);
    QByteArray toJson() const;

    friend bool operator==(const ModelManifest &, const ModelManifest &) = default;
};
