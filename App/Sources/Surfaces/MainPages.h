#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

// The seven pages of the main window and which one it shows. The selection lives in the user
// defaults ("WendlowSelectedPage"), so writing that key from anywhere switches the page of the
// window that is open, and opens the next one there.
namespace MainPages {

enum class Page { home, history, files, vocabulary, settings, help, about };

inline const QString selectedPageKey = QStringLiteral("WendlowSelectedPage");
// The section of the guide the Help page shows next; the page clears it once it is there.
inline const QString helpAnchorKey = QStringLiteral("WendlowHelpAnchor");

QList<Page> all();
// The stored and shown title: "Home", "History", ...
QString rawValue(Page page);
// Exact and case-sensitive; none for any other text.
std::optional<Page> fromRaw(const QString &raw);
QString symbol(Page page);
// Ctrl with the page's position, 1 to 7.
QKeySequence shortcut(Page page);
// The stored selection; absent or unknown reads as Home.
Page selected();
void select(Page page);

} // namespace MainPages
