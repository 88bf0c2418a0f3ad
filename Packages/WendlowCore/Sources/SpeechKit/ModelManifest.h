#pragma once

#include "ContentHash.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One file of a downloadable model: its name in the model folder, its exact size and the
// lower-case hexadecimal hash of its content: its SHA-256, or else its git blob id (the SHA-1 of
// "blob ", the size in decimal digits and one NUL byte, followed by the content).
struct ModelFile
{
    enum class HashKind { sha256, gitBlob };

    QString name;
    qint64 size = 0;
    QByteArray sha256;
    QByteArray gitBlob{}; // set instead of sha256 for files the library lists by their blob id

    HashKind hashKind() const { return gitBlob.isEmpty() ? HashKind::sha256 : HashKind::gitBlob; }
    const QByteArray &hash() const { return gitBlob.isEmpty() ? sha256 : gitBlob; }
    ContentHash::Algorithm hashAlgorithm() const;
    // Feeds what comes before the content (the git blob header) to a fresh digest.
    void startHash(ContentHash &digest) const;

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
    // The repository's name without its owner: the name of the model's folder.
    QString folderName() const;
    // Why the manifest cannot name the model's place on the library and on disk: the repository
    // is not "owner/name" of two plain names, the revision or a file's name is not a plain name.
    // Empty when it can. A plain name is 1 to 128 of A-Z, a-z, 0-9, "_", "." and "-", with
    // neither "." nor "-" first. Asked of every manifest before a download.
    QString namingProblem() const;

    // JSON form: {"repository": …, "revision": …, "files": [{"name", "size", "sha256" or "gitBlob"}, …]}.
    // Refuses names that are not plain file names, negative sizes and malformed hashes; the
    // repository and revision are namingProblem()'s to judge.
    static std::optional<ModelManifest> fromJson(const QByteArray &json);
    QByteArray toJson() const;

    friend bool operator==(const ModelManifest &, const ModelManifest &) = default;
};
