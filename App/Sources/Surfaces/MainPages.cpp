/*
 * Answers questions about the pages from one constant table and keeps the selection as a page's
 * title in the user defaults, with no copy of its own, so selected() reads it afresh on each call.
 */
#include "Surfaces/MainPages.h"

#include "Store/Defaults.h"

namespace MainPages {

namespace {

struct PageInfo
{
    Page page;
    const char *raw;
    const char *symbol;
};

// The rows must stay in the order of the Page enum, because infoOf() uses the enum's value as the
// index.
constexpr PageInfo pageTable[] = {
    {Page::home, "Home", "mic.circle"},
    {Page::history, "History", "clock.arrow.circlepath"},
    {Page::files, "Files", "waveform"},
    {Page::vocabulary, "Vocabulary", "character.book.closed"},
    {Page::settings, "Settings", "gearshape"},
    {Page::help, "Help", "questionmark.circle"},
    {Page::about, "About", "info.circle"},
};

const PageInfo &infoOf(Page page)
{
    return pageTable[int(page)];
}

} // namespace

QList<Page> all()
{
    QList<Page> pages;
    for (const PageInfo &info : pageTable)
        pages << info.page;
    return pages;
}

QString rawValue(Page page)
{
    return QString::fromLatin1(infoOf(page).raw);
}

std::optional<Page> fromRaw(const QString &raw)
{
    for (const PageInfo &info : pageTable)
        if (raw == QLatin1String(info.raw))
            return info.page;
    return std::nullopt;
}

QString symbol(Page page)
{
    return QString::fromLatin1(infoOf(page).symbol);
}

QKeySequence shortcut(Page page)
{
    // Relies on the digit keys having consecutive codes: settings has the value 4, so it gets
    // Ctrl+5.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + int(page)));
}

Page selected()
{
    return fromRaw(Defaults::shared().string(selectedPageKey).value_or(QString())).value_or(Page::home);
}

void select(Page page)
{
    Defaults::shared().setString(selectedPageKey, rawValue(page));
}

} // namespace MainPages
