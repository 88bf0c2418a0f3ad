#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// The application's received-files folder: "Received Files" in the data folder (the demo
// folder in demo-data mode), one folder per drop or share inside it. It is created at every
// launch; the share program only ever writes into the one of the real data folder.
namespace ReceivedFiles {

QString folder();
// The folder the share program hands its copies over in: always that of the real data folder.
QString shareFolder();

// Creates the folder (with the data folder when missing), or tightens it to 0700 when it
// exists already. False when it could not be made or stays open to other users.
bool prepare();

// A new per-drop folder; throws std::system_error.
QString newFolder();

// Removes the per-drop folders older than a day that hold none of the kept files, judged by
// the current time of Clock. A "Received Files" that is a link to a folder is swept there (the
// per-drop folders are made through it), of the per-drop folders Wendlow marked as its own when
// it made them (AudioIntake::newFolder) that are this user's and private, and never of anything
// else.
void sweep(const QSet<QUrl> &keeping);

} // namespace ReceivedFiles
