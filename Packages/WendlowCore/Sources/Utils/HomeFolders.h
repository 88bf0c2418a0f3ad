#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where the user's files go: the XDG base folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME,
// $XDG_STATE_HOME, $XDG_CACHE_HOME), each of which falls back to its place in the home folder
// ($HOME/.local/share, $HOME/.config, $HOME/.local/state, $HOME/.cache). By the XDG rule a base
// folder that is not an absolute path is invalid and ignored, so that nothing is written under
// the folder a program happens to be started in.
namespace HomeFolders {

// The XDG base folders Wendlow writes under, each with a fallback in the home folder.
const QStringList &baseVariables();

// Whether the value names a base folder: an absolute path. An empty or relative one does not.
bool isUsableBase(const QString &value);
// Whether the value names a home folder: an absolute path other than the root folder. Unset,
// empty, relative or "/" does not, and the user's files are never written under "/".
bool isUsableHome(const QString &value);

// The base variables that are set but are not usable: ignored.
QStringList ignored(const QProcessEnvironment &environment);

// Empty when every folder Wendlow writes under is known: an absolute base folder, or a usable
// home for those that fall back to it. Otherwise the reason, in the user's words, as one line
// for the program's standard error, beginning with `program` and ending in a newline.
QString noHomeText(const QProcessEnvironment &environment, const QString &program);

// This process: the ignored variables are taken out of its environment before anything reads
// them (Qt's standard paths among them), each named in the log. Call first in main, while the
// process has one thread.
void applyToProcess();

} // namespace HomeFolders
