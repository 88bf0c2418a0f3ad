/*
 * Builds the list of window states for the Help and About pages, where a state is a name with a
 * function that sets the window up and returns a ShownState. Page states start from mainPage or
 * mainState and adjust the page; sheet states go through aboutSheet, which shows About, opens the
 * sheet and adds it to the windows of the state. Search text, zoom, scrolling and the update
 * address can outlast a state, so the functions that change them register an onDone step to undo
 * it.
 */
#include "AreaStates.h"
#include "MainWindowStates.h"

#include "Help/CopySupportInfoButton.h"
#include "Help/HelpPageModel.h"
#include "Help/LicensesSheet.h"
#include "Help/SupportInfoSheet.h"
#include "Help/WendlowAboutView.h"
#include "Help/WendlowHelpView.h"
#include "Services/Updater.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"
#include "Surfaces/MainPages.h"

#include "Store/Defaults.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The About page with one of its sheets open in front of it.
template <typename Sheet>
WindowState aboutSheet(const char *name, Sheet *(*open)(WendlowAboutView &), std::function<void(Sheet &)> again = {})
{
    // The inner function captures open and again by value because it runs later, after aboutSheet
    // has returned.
    return {QLatin1String(name), false, [open, again](AppDelegate &delegate) {
                ShownState state = mainPage(delegate, MainPages::Page::about);
                auto *about = shownPage<WendlowAboutView>(delegate);
                Sheet *sheet = about ? open(*about) : nullptr;
                // An empty ShownState stands for failure here, whether the About page was not
                // found or its button produced no sheet.
                if (!sheet)
                    return ShownState();
                WindowStates::waitShown(sheet);
                // The callbacks below may run after the sheet has been destroyed, so they hold a
                // QPointer, which turns null then, and not the bare pointer.
                QPointer<Sheet> guard(sheet);
                // Set only when a function was given, since calling an empty std::function would
                // throw.
                if (again)
                    state.again = [guard, again] {
                        if (guard)
                            again(*guard);
                    };
                state.onDone([guard] {
                    if (guard)
                        guard->close();
                });
                // The sheet goes ahead of the windows that mainPage listed, in keeping with its
                // place in front of the page.
                state.windows.prepend(sheet);
                state.sheet = sheet;
                return state;
            }};
}

// The text with the longest line chosen in the licences sheet, that line brought to the top of
// the view: the line that runs furthest past the view's width as written.
void showLongestLine(LicensesSheet &sheet)
{
    // Stays -1 when there are no entries or their texts hold only empty lines, and the function
    // then leaves the sheet as it is.
    int chosen = -1;
    int longestLine = 0;
    qsizetype longest = 0;
    for (qsizetype row = 0; row < sheet.entries().size(); ++row) {
        const QStringList lines = LicensesSheet::textOf(sheet.entries().at(row).path).split(u'\n');
        // The comparison is strict, so among lines of equal length the first one found wins.
        // Lengths are in UTF-16 units of the source text, not in drawn width.
        for (qsizetype line = 0; line < lines.size(); ++line)
            if (lines.at(line).size() > longest) {
                longest = lines.at(line).size();
                chosen = int(row);
                longestLine = int(line);
            }
    }
    if (chosen < 0)
        return;
    sheet.chooseEntry(chosen);
    // The chosen text must be laid out before scrolling, because the position of a source line
    // depends on how the paragraphs above it wrap.
    WindowStates::settleLayouts();
    sheet.showSourceLine(std::max(0, longestLine - 3));
}

// The sheet at its smallest size, the paragraphs of the first text flowed to its width.
void makeSmallest(LicensesSheet &sheet)
{
    sheet.resize(sheet.minimumSize());
    // The resize may take effect only after events are handled, so the size is awaited before the
    // layouts are settled.
    WindowStates::waitFor([&sheet] { return sheet.size() == sheet.minimumSize(); });
    WindowStates::settleLayouts();
}

LicensesSheet *openLicenses(WendlowAboutView &about)
{
    about.licensesButton()->click();
    return about.licensesSheet();
}

// The same state, checked at its smallest size too.
WindowState resizable(WindowState state)
{
    // The state was passed by value, so the flag is set on this copy and the caller's own is
    // untouched.
    state.resizable = true;
    return state;
}

} // namespace

QList<WindowState> helpStates()
{
    return {
        mainState(QStringLiteral("help"), MainPages::Page::help),
        // A search: the sections that mention it, and its next match selected in the guide.
        mainState(QStringLiteral("help-search"), MainPages::Page::help,
                  [](AppDelegate &delegate, ShownState &state) {
                      auto *help = shownPage<WendlowHelpView>(delegate);
                      if (!help)
                          return;
                      help->searchField()->setText(QStringLiteral("hotkey"));
                      // Setting the text alone is not enough for this picture: find is called as
                      // well to select a match in the guide.
                      HelpPageModel::shared().find(help->searchField()->text());
                      // The page is held by a QPointer because it may be gone by the time the
                      // state is undone.
                      state.onDone([help = QPointer(help)] {
                          if (help)
                              help->searchField()->clear();
                      });
                  }),
        // A search that matches nothing.
        mainState(QStringLiteral("help-no-match"), MainPages::Page::help,
                  [](AppDelegate &delegate, ShownState &state) {
                      auto *help = shownPage<WendlowHelpView>(delegate);
                      if (!help)
                          return;
                      help->searchField()->setText(QStringLiteral("xylophone quartet"));
                      state.onDone([help = QPointer(help)] {
                          if (help)
                              help->searchField()->clear();
                      });
                  }),
        mainState(QStringLiteral("help-zoomed"), MainPages::Page::help,
                  [](AppDelegate &, ShownState &state) {
                      HelpPageModel &model = HelpPageModel::shared();
                      // The model is shared, so a zoom left at 1.6 would carry over into later
                      // pictures; the level found here is put back afterwards.
                      const double before = model.zoomLevel();
                      model.zoom(1.6);
                      state.onDone([before] { HelpPageModel::shared().zoom(before); });
                  }),
        // Scrolled to a section halfway down the guide.
        mainState(QStringLiteral("help-anchor"), MainPages::Page::help,
                  [](AppDelegate &, ShownState &state) {
                      HelpPageModel &model = HelpPageModel::shared();
                      // The sections are read only once the guide has loaded. If there are none
                      // even then, the page is shown unscrolled and nothing is registered to undo.
                      WindowStates::waitFor([&model] { return model.isLoaded(); });
                      const QList<HelpSection> &sections = model.sections();
                      if (sections.isEmpty())
                          return;
                      // Integer division picks the middle: with 9 sections it is index 4, with 1
                      // it is index 0.
                      model.scroll(sections.at(sections.size() / 2).id, false);
                      state.onDone([] {
                          // The sections are fetched again and checked for being empty, since the
                          // model may have changed between showing the state and undoing it.
                          HelpPageModel &model = HelpPageModel::shared();
                          if (!model.sections().isEmpty())
                              model.scroll(model.sections().first().id, false);
                      });
                  }),
        mainState(QStringLiteral("about"), MainPages::Page::about),
        {QStringLiteral("main-about-update-address"), true,
         [](AppDelegate &delegate) {
             // Must be stored before mainPage is called, or the page would be made without the
             // address.
             Defaults::shared().setString(Updater::feedAddressKey,
                                          QStringLiteral("https://updates.example.com/wendlow/appcast.json"));
             // The page reads the address as it is made.
             ShownState state = mainPage(delegate, MainPages::Page::about);
             state.onDone([] { Defaults::shared().remove(Updater::feedAddressKey); });
             return state;
         }},
        resizable(aboutSheet<LicensesSheet>("licenses", openLicenses,
                                            [](LicensesSheet &sheet) { sheet.chooseEntry(0); })),
        // At its smallest size, the first text and then a text of numbered sections.
        aboutSheet<LicensesSheet>(
            "licenses-smallest",
            [](WendlowAboutView &about) {
                LicensesSheet *sheet = openLicenses(about);
                // Shrinking happens while the sheet is being opened, before aboutSheet waits for
                // it to be shown.
                if (sheet)
                    makeSmallest(*sheet);
                return sheet;
            }),
        aboutSheet<LicensesSheet>(
            "licenses-smallest-sections",
            [](WendlowAboutView &about) {
                LicensesSheet *sheet = openLicenses(about);
                if (!sheet)
                    return sheet;
                makeSmallest(*sheet);
                for (int row = 0; row < sheet->entries().size(); ++row)
                    if (sheet->entries().at(row).name == QStringLiteral("GPL-2"))
                        sheet->chooseEntry(row);
                // The whole line has to match, including its two leading spaces, because indexOf
                // on a list compares complete strings.
                const QString first = QStringLiteral("  1. You may copy and distribute verbatim copies of the Program's");
                const int section = int(sheet->text().split(u'\n').indexOf(first));
                WindowStates::settleLayouts();
                sheet->showSourceLine(std::max(0, section - 12));
                return sheet;
            }),
        // Scrolled to the longest line of the texts.
        aboutSheet<LicensesSheet>(
            "licenses-long-paragraph",
            [](WendlowAboutView &about) {
                LicensesSheet *sheet = openLicenses(about);
                if (sheet)
                    showLongestLine(*sheet);
                return sheet;
            },
            showLongestLine),
        aboutSheet<LicensesSheet>(
            "licenses-long-paragraph-smallest",
            [](WendlowAboutView &about) {
                LicensesSheet *sheet = openLicenses(about);
                if (sheet) {
                    // The order matters: wrapping changes with the width, so the scroll position
                    // has to be worked out at the smallest size. The same function is passed again
                    // as the repeat step.
                    makeSmallest(*sheet);
                    showLongestLine(*sheet);
                }
                return sheet;
            },
            showLongestLine),
        aboutSheet<SupportInfoSheet>("support-info", [](WendlowAboutView &about) {
            about.supportButton()->click();
            return about.supportButton()->sheet();
        }),
    };
}
