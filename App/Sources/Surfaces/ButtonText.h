#pragma once

#include <QString>

// The title of a button, menu item or other action when it comes from data (a device's name, a
// dictated text): shown as it is, with no letter of it becoming a keyboard mnemonic.
namespace ButtonText {

// Every "&" doubled, so that "&Mic" reads "&Mic" and gets no Alt+M.
QString fromData(const QString &title);

} // namespace ButtonText
