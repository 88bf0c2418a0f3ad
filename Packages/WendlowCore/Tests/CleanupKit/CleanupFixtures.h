#pragma once

#include "CleanupKit/CleanupContainer.h"
#include "CleanupKit/CleanupModelFiles.h"
#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The tiny model of the language-model runtime's tests as a cleanup model: its files, read from
// the runtime's committed fixture folder, with config.json allowing a longer context (the
// cleanup prompt is longer than the fixture's 512 positions at its byte-sized tokens). Small
// files are listed by their git blob id, the weights and the tokenizer by SHA-256, as in the
// real table.
namespace CleanupFixtures {

struct Model
{
    ModelManifest table;
    QHash<QString, QByteArray> content;
};

const Model &tinyModel();
// The loader of the real runtime, accepting the tiny model's chat template.
CleanupContainer::Loader tinyLoader();
// Writes the tiny model's files into folder, as a finished download leaves them (recorded as
// verified in the folder's marker).
void install(const QString &folder);
// Writes the tiny model's files into folder as a person copying them by hand would: unrecorded.
void place(const QString &folder);
// Overwrites a file and gives it back its modification time, as damage the file system does not
// see would (a recorded file then still counts as verified until it is hashed).
void overwriteUnseen(const QString &path, const QByteArray &data);

QString filePath(const ModelManifest &table, const QString &name);
void serveAll(LoopbackHttpServer &server, const Model &model);
CleanupModelFiles files(const QString &folder, const Model &model, const LoopbackHttpServer &server);

// The names of every file below folder (hidden ones and subfolders included), sorted; the
// folder's marker of verified files aside.
QStringList filesBelow(const QString &folder);
// Every file in folder is a file of the table at its real name and matches its hash.
bool onlyVerifiedFiles(const QString &folder, const ModelManifest &table);

} // namespace CleanupFixtures
