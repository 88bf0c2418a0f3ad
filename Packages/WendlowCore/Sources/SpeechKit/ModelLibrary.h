#pragma once

#include "ModelManifest.h"

#include <QString>
#include <QUrl>

// The public model library both model downloads fetch from, and the support address the
// download messages name. Both are settings with built-in defaults.
namespace ModelLibrary {

inline constexpr auto baseAddressKey = "modelLibraryAddress";
inline constexpr auto defaultBaseAddress = "https://huggingface.co";

// The base address: the setting when it is an acceptable address, else the default.
QUrl baseAddress();
// The host name the messages name ("huggingface.co").
QString hostName();
// The one support address of the program, by SupportInfo's rule: the setting "supportAddress"
// when it holds one plain address, else the built-in one.
QString supportAddress();

// HTTPS anywhere; plain HTTP only to this machine's loopback address (used by the tests).
bool isAcceptableBase(const QUrl &url);

// base + "/" + repository + "/resolve/" + revision + "/" + file name.
QUrl fileAddress(const QUrl &base, const ModelManifest &manifest, const ModelFile &file);

} // namespace ModelLibrary
