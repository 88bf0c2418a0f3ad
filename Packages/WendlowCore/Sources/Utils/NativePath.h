#pragma once

#include <QByteArray>
#include <QUrl>

// Local files by the bytes of their paths. A name on Linux is bytes, and not every name is valid
// UTF-8 (one written under another encoding, "bad\xff.wav"): its QString has lost those bytes,
// while its file URL keeps them percent-encoded ("file:///tmp/bad%FF.wav"). Files travel as such
// URLs and become bytes again only where a file is opened.
namespace NativePath {

// The folder this process runs in, byte for byte; empty when it cannot be read.
QByteArray currentFolder();

// The path without "." and ".." segments and doubled slashes, as QDir::cleanPath gives it.
QByteArray cleaned(const QByteArray &path);

// The file URL of a path as a command line gives it: against `folder` when relative, cleaned,
// every byte kept. Empty for an empty path, and for a relative one when `folder` is empty (the
// current folder could not be read): such a name is nowhere that can be told.
QUrl fileUrl(const QByteArray &path, const QByteArray &folder);

// The file URL of an absolute path: QUrl::fromLocalFile's for a UTF-8 name, else one that keeps
// the name's bytes percent-encoded.
QUrl url(const QByteArray &path);

// The bytes of a local file URL's path, as open() takes them.
QByteArray of(const QUrl &url);

} // namespace NativePath
