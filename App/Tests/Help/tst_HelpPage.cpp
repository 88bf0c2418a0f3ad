// The Help page and its model on the test desktop: every help anchor of the sources in the
// shipped guide, the sections and the search over a small guide of the test's own, the zoom
// rules and the zoom keys pressed through XTest, find with wrap-around, scrolling to any id,
// links that stay or leave, a real PDF through the printer, and an anchor left before the page
// was ever opened.
#include "ShellFixture.h"

#include "DesktopTest.h"
#include "Help/CopySupportInfoButton.h"
#include "Help/HelpPageModel.h"
#include "Help/HelpSidebarRow.h"
#include "Help/WendlowHelpView.h"
#include "Services/Permissions.h"
#include "Shell/MainWindow.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/ReduceMotion.h"
#include "TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>

namespace {

// A guide of the test's own: text before the first section, a section with a sub-section, one
// without, an id with a quote and a backslash, a web link and an in-page link, and two titles
// with "troubleshooting" in different letter cases. Long enough to scroll.
QString fixtureGuide()
{
    const QString filler = u"<p>Filler paragraph that only makes the page longer than its window.</p>"_qs.repeated(12);
    return u"<!DOCTYPE html><html><body><main>"
           "<p>Before any section: zebra.</p>"
           "<h2 id=\"first\">First section</h2><p>Alpha text about the hotkey.</p>"_qs
         + filler
         + u"<h3 id=\"first-sub\">Sub heading kiwi</h3><p>More hotkey text.</p>"_qs + filler
         + u"<h2 id=\"plain\">Plain section</h2><p>A Café, <a href=\"https://example.org/page\">a web page</a> "
           "and <a href=\"#a&quot;b\\c\">the quoted one</a>.</p>"_qs
         + filler + u"<h2 id=\"a&quot;b\\c\">Quoted id</h2><p>Reached.</p>"_qs + filler
         + u"<h2 id=\"troubleshooting\">Troubleshooting</h2><p>The hotkey does nothing.</p>"_qs + filler
         + u"<h2 id=\"lower\">More troubleshooting</h2><p>Last words.</p>"_qs + filler + u"</main></body></html>"_qs;
}

// Finds the block that holds a fragment with the given anchor name and returns its top in document
// coordinates, the same scale as the vertical scroll bar's value, so callers can subtract one from
// the other. An id that is nowhere in the document gives -1. The result depends on the current
// width and font, so it has to be asked again after a resize or a zoom.
int headingTop(HelpPageModel &model, const QString &id)
{
    QTextDocument *document = model.browser()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(id))
                return int(document->documentLayout()->blockBoundingRect(block).top());
    return -1;
}

// The element is at the top of the view, or the view is scrolled as far as it goes.
bool atTop(HelpPageModel &model, const QString &id)
{
    QScrollBar *bar = model.browser()->verticalScrollBar();
    const int top = headingTop(model, id);
    // A missing id fails first, because -1 would otherwise count as near the top of an unscrolled
    // guide. One pixel of difference is allowed since headingTop cuts the layout's fraction off.
    // The second case is for headings so near the end that the bar reaches its maximum before they
    // reach the top.
    return top >= 0 && (std::abs(bar->value() - top) <= 1 || (bar->value() == bar->maximum() && top > bar->value()));
}

// The anchors that the sources hand to the Help page: the first argument of HelpLink(...) and
// HelpLink::open(...), the third of ExplainedRow(...) and any literal written under the anchor
// key, wherever they are string literals.
QStringList callArguments(const QString &source, qsizetype open)
{
    // Splits the call whose opening bracket is at index open into its top-level arguments, each
    // trimmed but otherwise as written in the source. For (u"a"_qs, f(1, 2)) the comma at depth 0
    // ends the first argument, the one inside f is met at depth 1 and kept, and the result is
    // u"a"_qs and f(1, 2).
    QStringList arguments;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open + 1; i < source.size(); ++i) {
        const QChar c = source.at(i);
        // Inside a string literal, brackets and commas are plain text and must not change the
        // depth or split an argument. A backslash takes the next character along, so an escaped
        // quote does not end the literal.
        if (quoted) {
            current += c;
            if (c == u'\\' && i + 1 < source.size())
                current += source.at(++i);
            else if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"')
            quoted = true;
        else if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']') {
            // A closing bracket at depth 0 is the one that matches open, so the call ends here. A
            // call with empty brackets gives one empty argument, which literalIn later turns down.
            if (depth == 0) {
                arguments << current.trimmed();
                return arguments;
            }
            --depth;
        } else if (c == u',' && depth == 0) {
            arguments << current.trimmed();
            current.clear();
            // Skips the append at the end of the loop, so the separating comma does not become the
            // start of the next argument.
            continue;
        }
        current += c;
    }
    // Reached when the source ends before the call is closed; the argument still being read is
    // dropped.
    return arguments;
}

std::optional<QString> literalIn(const QString &argument)
{
    // The pattern is tied to both ends, so the whole argument has to be one literal, bare or in
    // one of the listed wrappers: u"sound"_qs and QStringLiteral("sound") both give sound. A
    // variable, a parameter declaration or a conditional expression gives nullopt, as does a
    // literal with a backslash in it. An empty literal does match and gives an empty string, which
    // is not the same as nullopt.
    static const QRegularExpression literal(QStringLiteral("^(?:QStringLiteral\\(|QString\\(|std::optional<QString>\\()?u?\"([^\"\\\\]*)\"(?:_qs)?\\)?$"));
    const auto match = literal.match(argument);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// One anchor literal and the name of the source file it was found in. The file name goes into the
// test row's name, so that a failing row tells which source to look at.
struct FoundAnchor
{
    QString anchor;
    QString where;
};

QList<FoundAnchor> anchorsInSources()
{
    struct Call
    {
        QRegularExpression pattern;
        // Zero-based position of the anchor among the call's arguments.
        int argument;
    };
    // The optional word before the bracket lets a named variable match as well as a temporary, as
    // in HelpLink link(...). HelpLink::open needs its own pattern because the first one does not
    // accept the two colons. A new way of handing an anchor to the Help page has to be added here,
    // or its anchors are not checked.
    const QList<Call> calls{
        {QRegularExpression(QStringLiteral("\\bHelpLink\\s*(?:\\w+\\s*)?\\(")), 0},
        {QRegularExpression(QStringLiteral("\\bHelpLink::open\\s*\\(")), 0},
        {QRegularExpression(QStringLiteral("\\bExplainedRow\\s*(?:\\w+\\s*)?\\(")), 2},
        {QRegularExpression(QStringLiteral("\\bsetString\\s*\\(\\s*MainPages::helpAnchorKey")), 1},
    };
    QList<FoundAnchor> found;
    QDirIterator files(QStringLiteral(WENDLOW_SOURCE_DIR) + u"/App/Sources"_qs, {u"*.cpp"_qs, u"*.h"_qs},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const Call &call : calls) {
            auto matches = call.pattern.globalMatch(source);
            while (matches.hasNext()) {
                const auto match = matches.next();
                // The bracket is looked up inside the match instead of being taken from its end,
                // because the setString pattern runs on past the bracket to the key's name.
                const qsizetype open = match.capturedStart() + match.captured().indexOf(u'(');
                const QStringList arguments = callArguments(source, open);
                // Calls and declarations with too few arguments have no anchor to read, and
                // indexing the list would go past its end.
                if (arguments.size() <= call.argument)
                    continue;
                // An empty literal names no place in the guide, so it is left out rather than
                // looked up.
                if (const auto anchor = literalIn(arguments.at(call.argument)); anchor && !anchor->isEmpty())
                    found.append({*anchor, QFileInfo(path).fileName()});
            }
        }
    }
    return found;
}

// Ctrl with a key, pressed on the X server as a keyboard would.
void pressWithCtrl(KeySym key)
{
    // The events go to the X server and from there to whichever window has the keyboard focus, so
    // the caller must have made its window active first.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11->display();
    // XTest works with key codes, not symbols, so both symbols are looked up in the keyboard
    // mapping the display uses now.
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    // Ctrl goes down before the key and comes up after it, so the key is read as a shortcut.
    // Without the last release the server would go on treating Ctrl as held for whatever is typed
    // next.
    XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    // Sends the buffered requests but does not wait for the key events to come back, which is why
    // callers check the effect with QTRY_VERIFY.
    XFlush(display);
}

// The sidebar's titles from top to bottom, sub-sections marked by two leading spaces, so one list
// comparison checks order, nesting and folding together.
QStringList rowTitles(const WendlowHelpView &view)
{
    QStringList titles;
    for (const HelpSidebarRow *row : view.rows())
        titles << (row->isChild() ? u"  "_qs : QString()) + row->title();
    return titles;
}

} // namespace

// Most tests build their own model over the small guide, while those about the shipped guide use
// HelpPageModel::shared(), which lives on from test to test. Defaults::shared() is common to both
// kinds, so init() removes the two keys used here before every test function and data row. QTest
// runs the private slots in the order they are declared, and the first test depends on that.
class TestHelpPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_guide;
    std::unique_ptr<Permissions> m_permissions;
    QList<QUrl> m_opened;

    // A new model over the small guide, with its browser at a fixed size so that line breaks and
    // heading positions do not depend on a default size. It is not shown yet; tests that need a
    // real layout show it or put it in a view. Tests declare the model before the view, so the
    // view, which borrows the model's browser, is destroyed first.
    std::unique_ptr<HelpPageModel> fixtureModel()
    {
        auto model = std::make_unique<HelpPageModel>(QUrl::fromLocalFile(m_guide));
        model->browser()->resize(600, 400);
        return model;
    }

public Q_SLOTS:
    // QDesktopServices calls this by its name, given as a string in initTestCase, so renaming it
    // here alone would break the link test without a compile error. It is a public slot because
    // QTest takes private slots for tests.
    void openedUrl(const QUrl &url) { m_opened << url; }

private Q_SLOTS:
    // The handler is set for the whole process and points to this object, so it is taken away
    // before the object goes.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"https"_qs); }

    void initTestCase()
    {
        // A skip in initTestCase skips the tests of the whole class.
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        // With motion reduced, scrollBringsTheElementToTheTop can check the position right after
        // the scroll, with no wait in between.
        ReduceMotion::setForTesting(true);
        m_guide = m_folder.filePath(u"guide.html"_qs);
        QFile file(m_guide);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixtureGuide().toUtf8());
        file.close();
        // The reading is a default-constructed one, so the views do not depend on what the desktop
        // running the test permits.
        m_permissions = std::make_unique<Permissions>([] { return Permissions::Reading{}; });
        // From here on https links end up in m_opened instead of starting a web browser.
        QDesktopServices::setUrlHandler(u"https"_qs, this, "openedUrl");
    }

    void init()
    {
        // An anchor left behind would scroll the next test's view and clear its search, and a
        // stored zoom would make the next model open at another text size.
        Defaults::shared().remove(MainPages::helpAnchorKey);
        Defaults::shared().remove(HelpPageModel::zoomKey);
        m_opened.clear();
    }

    // Runs first: nothing has made the shared model yet.
    void anAnchorLeftBeforeTheFirstVisitOpensOnceLoaded()
    {
        ShellFixture shell;
        MainWindow window(shell.environment(), &shell.actions());
        // The link is opened while the window is still hidden, so the anchor has to wait in the
        // defaults until the page exists and the guide is laid out.
        HelpLink::open(u"microphone"_qs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
        QCOMPARE(window.view()->shownPage(), MainPages::Page::help);
        HelpPageModel &model = HelpPageModel::shared();
        QVERIFY(model.isLoaded());
        QTRY_VERIFY(atTop(model, u"microphone"_qs));
        QCOMPARE(model.currentID(), u"microphone"_qs);
        // A used anchor is overwritten with an empty string, not removed. The fallback text tells
        // the two apart: a removed key would give "unset" and fail.
        QCOMPARE(Defaults::shared().string(MainPages::helpAnchorKey).value_or(u"unset"_qs), QString());
        auto *page = qobject_cast<WendlowHelpView *>(window.view()->currentPage());
        QVERIFY(page);
        QVERIFY(page->query().isEmpty());
        // The section of the anchor is highlighted, with its sub-sections unfolded.
        QCOMPARE(model.currentSectionID(), u"dictation-settings"_qs);
        QVERIFY(rowTitles(*page).contains(u"  Microphone"_qs));
        MainPages::select(MainPages::Page::home);
    }

    void everyAnchorOfTheSourcesIsInTheGuide_data()
    {
        QTest::addColumn<QString>("anchor");
        // The anchors the guide keeps for the pages' Help links, some of them for links that no
        // page opens yet.
        for (const char *anchor : {"hotkey", "how-the-hotkey-works", "microphone", "floating-dictate-button",
                                   "listening-indicator", "sound", "pause-browser-video", "parakeet-v3--parakeet-v2",
                                   "remove-um-and-uh", "ai-cleanup-optional-free", "keep-history",
                                   "move-to-another-mac", "appearance", "open-at-login", "show-in-dock",
                                   "exact-fixes-rules", "names--terms-hints", "wendlow-and-updates"})
            QTest::addRow("kept: %s", anchor) << QString::fromLatin1(anchor);
        const QList<FoundAnchor> found = anchorsInSources();
        // Guards the scan itself. With a wrong source folder or patterns that no longer match, the
        // loop below would add no rows and the test would still pass on the fixed list; this
        // anchor is known to be in the sources, so the scan must find it.
        QVERIFY2(std::any_of(found.begin(), found.end(),
                             [](const FoundAnchor &f) { return f.anchor == u"wendlow-and-updates"; }),
                 "the scan of the sources finds nothing");
        for (const FoundAnchor &f : found)
            QTest::addRow("%s in %s", qPrintable(f.anchor), qPrintable(f.where)) << f.anchor;
    }

    void everyAnchorOfTheSourcesIsInTheGuide()
    {
        QFETCH(QString, anchor);
        HelpPageModel &model = HelpPageModel::shared();
        QVERIFY(model.isLoaded());
        QVERIFY(model.hasAnchor(anchor));
    }

    void theGuideHasItsTroubleshootingSection()
    {
        const QList<HelpSection> sections = HelpPageModel::shared().sections();
        QVERIFY(sections.size() > 5);
        QVERIFY(std::any_of(sections.begin(), sections.end(),
                            [](const HelpSection &s) { return s.title.contains(u"Troubleshooting"_qs); }));
        // The ids are what the sidebar scrolls to, so a heading without one would give a row that
        // leads nowhere.
        for (const HelpSection &section : sections) {
            QVERIFY2(!section.id.isEmpty(), qPrintable(section.title));
            for (const HelpSection &child : section.children)
                QVERIFY2(!child.id.isEmpty(), qPrintable(child.title));
        }
    }

    void sectionsOfTheGuide()
    {
        auto model = fixtureModel();
        QVERIFY(model->isLoaded());
        const QList<HelpSection> sections = model->sections();
        QStringList ids;
        for (const HelpSection &section : sections)
            ids << section.id;
        // The third id also shows that the &quot; entity is decoded: it is compared as a real
        // quote followed by b, a backslash and c.
        QCOMPARE(ids, (QStringList{u"first"_qs, u"plain"_qs, u"a\"b\\c"_qs, u"troubleshooting"_qs, u"lower"_qs}));
        QCOMPARE(sections.first().title, u"First section"_qs);
        // A sub-section carries just its id and title, with the other two fields empty; its words
        // are part of the parent's text, which the check for kiwi below relies on.
        QCOMPARE(sections.first().children, (QList<HelpSection>{{u"first-sub"_qs, u"Sub heading kiwi"_qs, {}, {}}}));
        // A section's text leaves out its own title and has a space before each block, so words of
        // neighbouring paragraphs do not run together in a search.
        QVERIFY(sections.first().text.startsWith(u" Alpha text about the hotkey."_qs));
        QVERIFY(sections.first().text.contains(u" Sub heading kiwi More hotkey text."_qs));
        QVERIFY(sections.at(1).children.isEmpty());
        QCOMPARE(model->currentID(), u"first"_qs);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // Blank queries mean no filter, so they give the full list in guide order.
        const QStringList all{u"first"_qs, u"plain"_qs, u"a\"b\\c"_qs, u"troubleshooting"_qs, u"lower"_qs};
        QTest::addRow("empty") << QString() << all;
        QTest::addRow("only blanks") << u"   \t"_qs << all;
        QTest::addRow("title in other letter case") << u"FIRST SECTION"_qs << QStringList{u"first"_qs};
        QTest::addRow("a sub-heading finds its section") << u"kiwi"_qs << QStringList{u"first"_qs};
        QTest::addRow("trimmed") << u"  kiwi "_qs << QStringList{u"first"_qs};
        QTest::addRow("accents ignored") << u"cafe"_qs << QStringList{u"plain"_qs};
        QTest::addRow("in two sections") << u"hotkey"_qs << QStringList{u"first"_qs, u"troubleshooting"_qs};
        // Words above the first heading belong to no section, so the search has no row to offer
        // for them.
        QTest::addRow("text before the first section") << u"zebra"_qs << QStringList();
        QTest::addRow("nothing") << u"xylophone"_qs << QStringList();
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        auto model = fixtureModel();
        QStringList found;
        for (const HelpSection &section : model->sections(query))
            found << section.id;
        QCOMPARE(found, ids);
    }

    void currentSection_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("section");
        QTest::addRow("a section") << u"plain"_qs << u"plain"_qs;
        QTest::addRow("a sub-section gives its section") << u"first-sub"_qs << u"first"_qs;
        // An id that no heading has is still taken as the current id, but it belongs to no
        // section, so no row would be highlighted.
        QTest::addRow("no heading") << u"nowhere"_qs << QString();
    }

    void currentSection()
    {
        QFETCH(QString, current);
        QFETCH(QString, section);
        auto model = fixtureModel();
        model->scroll(current, false);
        QCOMPARE(model->currentID(), current);
        QCOMPARE(model->currentSectionID(), section);
    }

    void scrollBringsTheElementToTheTop_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addRow("section") << u"plain"_qs;
        QTest::addRow("sub-section") << u"first-sub"_qs;
        QTest::addRow("quote and backslash") << u"a\"b\\c"_qs;
        QTest::addRow("last one, as far as it goes") << u"lower"_qs;
    }

    void scrollBringsTheElementToTheTop()
    {
        QFETCH(QString, id);
        auto model = fixtureModel();
        model->browser()->show();
        QVERIFY(QTest::qWaitForWindowExposed(model->browser()));
        model->scroll(id, true);
        QVERIFY(atTop(*model, id));
        QCOMPARE(model->currentID(), id);
    }

    void theCurrentHeadingFollowsTheReader()
    {
        auto model = fixtureModel();
        model->browser()->show();
        QVERIFY(QTest::qWaitForWindowExposed(model->browser()));
        QSignalSpy changes(model.get(), &HelpPageModel::changed);
        QScrollBar *bar = model->browser()->verticalScrollBar();
        // A heading becomes current once it is less than spyLine pixels below the top of the view.
        // For a heading at 1000 and a line of 80, the bar is set to 921, which puts the heading at
        // 79, just past the line. The later step with -1 sets 919, puts it at 81, and the heading
        // before it is current again.
        bar->setValue(headingTop(*model, u"plain"_qs) - HelpPageModel::spyLine + 1);
        QCOMPARE(model->currentID(), u"plain"_qs);
        // Further down inside the same section nothing new is told.
        const int told = int(changes.size());
        bar->setValue(bar->value() + 30);
        QCOMPARE(changes.size(), told);
        bar->setValue(headingTop(*model, u"plain"_qs) - HelpPageModel::spyLine - 1);
        QCOMPARE(model->currentID(), u"first-sub"_qs);
        bar->setValue(0);
        QCOMPARE(model->currentID(), u"first"_qs);
    }

    // A window laid out anew after the scroll (placed by the window manager, made wider, zoomed)
    // keeps the element at the top and current, until the reader scrolls on.
    void aScrolledElementIsHeldUntilTheReaderMoves_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addRow("a step of the scroll bar") << u"step"_qs;
        QTest::addRow("the Page Down key") << u"page down"_qs;
        QTest::addRow("a search") << u"search"_qs;
    }

    void aScrolledElementIsHeldUntilTheReaderMoves()
    {
        QFETCH(QString, move);
        auto model = fixtureModel();
        QTextBrowser *browser = model->browser();
        // A narrow view wraps the text into many more lines, so widening it below moves the
        // heading far up the document. Unless the model scrolled again, the heading would be lost
        // from the top.
        browser->resize(200, 400);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        model->scroll(u"plain"_qs, false);
        QTRY_VERIFY(atTop(*model, u"plain"_qs));
        browser->resize(600, 400);
        // The width is checked too, because before the resize has been handled the old layout
        // still has the heading at the top and atTop alone would pass too early.
        QTRY_VERIFY(browser->viewport()->width() > 400 && atTop(*model, u"plain"_qs));
        model->zoom(1.5);
        QTRY_VERIFY(atTop(*model, u"plain"_qs));
        QCOMPARE(model->currentID(), u"plain"_qs);
        QCOMPARE(model->heldID(), u"plain"_qs);

        QScrollBar *bar = browser->verticalScrollBar();
        // Each of the three moves goes down the guide from here; the word searched for is in the
        // section after this one. A larger value proves that the guide moved, and the empty heldID
        // that the element was let go.
        const int held = bar->value();
        if (move == u"step")
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (move == u"page down")
            QTest::keyClick(browser, Qt::Key_PageDown);
        else
            QVERIFY(model->find(u"Reached"_qs));
        QVERIFY(bar->value() > held);
        QCOMPARE(model->heldID(), QString());
        // The current heading follows the reader again.
        bar->setValue(0);
        QCOMPARE(model->currentID(), u"first"_qs);
        // Zooming lays the guide out again, which is when a held element would be pulled back to
        // the top. The events are processed first so that a delayed scroll gets its chance to
        // happen before the check.
        model->zoom(1.0);
        QCoreApplication::processEvents();
        QCOMPARE(model->currentID(), u"first"_qs);
    }

    // A scroll that had to wait still leaves its element current, also one that the end of the
    // guide keeps below the line the current heading is read at, as a scroll that did not wait does.
    void aScrollThatWaitedKeepsItsElementCurrent()
    {
        auto model = fixtureModel();
        QTextBrowser *browser = model->browser();
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        const int top = headingTop(*model, u"troubleshooting"_qs);
        // The height from the heading to the end of the guide. With a document 3000 high and the
        // heading at 2400 this is 600; a view of 750 then scrolls to 2250 at most, which leaves
        // the heading 150 below the top. It is measured while the browser is 600 wide and holds
        // because the later resize keeps that width.
        const int below = int(browser->document()->size().height()) - top;
        browser->hide();
        // Tall enough that scrolled as far as it goes, the heading stays 150 px down.
        browser->resize(600, below + 150);
        model->scroll(u"troubleshooting"_qs, false);
        // The element is current at once, even though the hidden browser has not been scrolled
        // yet.
        QCOMPARE(model->currentID(), u"troubleshooting"_qs);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        QScrollBar *bar = browser->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        // A condition for the test to mean something: above the line, the heading would be current
        // just from the scroll position, whether or not the model remembered the request.
        QVERIFY2(headingTop(*model, u"troubleshooting"_qs) - bar->value() > HelpPageModel::spyLine,
                 "the guide's end does not keep the heading low enough for this test");
        QCOMPARE(model->currentID(), u"troubleshooting"_qs);
    }

    void findWrapsAround()
    {
        auto model = fixtureModel();
        QCOMPARE(model->find(u"   "_qs), false);
        QVERIFY(!model->browser()->textCursor().hasSelection());
        QCOMPARE(model->find(u"xylophone"_qs), false);
        QList<int> starts;
        // The small guide has the word three times, twice in the first section and once under
        // Troubleshooting, so the fourth search has to come round to the first match. The query is
        // trimmed and its letter case ignored, while the selection shows the text as the guide has
        // it.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(model->find(u" HOTKEY "_qs));
            const QTextCursor cursor = model->browser()->textCursor();
            QCOMPARE(cursor.selectedText(), u"hotkey"_qs);
            starts << cursor.selectionStart();
        }
        QVERIFY(starts.at(0) < starts.at(1) && starts.at(1) < starts.at(2));
        QCOMPARE(starts.at(3), starts.at(0));
    }

    void zoomSteps_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("level");
        // Requests are rounded to one decimal and kept between 0.7 and 2.5: 0.74 goes down to 0.7,
        // 0.75 up to 0.8, and 0.5 and 9 end at the limits.
        QTest::addRow("0.5") << 0.5 << 0.7;
        QTest::addRow("0.7") << 0.7 << 0.7;
        QTest::addRow("0.74") << 0.74 << 0.7;
        QTest::addRow("0.75") << 0.75 << 0.8;
        QTest::addRow("1.04") << 1.04 << 1.0;
        QTest::addRow("1.26") << 1.26 << 1.3;
        QTest::addRow("2.46") << 2.46 << 2.5;
        QTest::addRow("9") << 9.0 << 2.5;
    }

    void zoomSteps()
    {
        QFETCH(double, requested);
        QFETCH(double, level);
        auto model = fixtureModel();
        // Read before zooming, while the level is still 1.0 because init() removed the stored one.
        // The size is worked out from this base and not from the last size, so roundings do not
        // add up: a base of 16 at 1.3 is 20.8, which gives 21 pixels.
        const int base = model->browser()->font().pixelSize();
        model->zoom(requested);
        QCOMPARE(model->zoomLevel(), level);
        QCOMPARE(model->browser()->font().pixelSize(), int(std::lround(base * level)));
        QCOMPARE(Defaults::shared().number(HelpPageModel::zoomKey), std::optional<double>(level));
    }

    void storedZoomOpensWithinTheRange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("level");
        QTest::addRow("unset") << QString() << 1.0;
        QTest::addRow("1.8") << u"1.8"_qs << 1.8;
        // Zero, negative numbers, nan and text that is no number count as unset and open at 1.0,
        // while positive values outside the range, infinity included, go to the nearest limit.
        QTest::addRow("0") << u"0"_qs << 1.0;
        QTest::addRow("negative") << u"-2"_qs << 1.0;
        QTest::addRow("0.3") << u"0.3"_qs << 0.7;
        QTest::addRow("5") << u"5"_qs << 2.5;
        QTest::addRow("inf") << u"inf"_qs << 2.5;
        QTest::addRow("nan") << u"nan"_qs << 1.0;
        QTest::addRow("not a number") << u"large"_qs << 1.0;
    }

    void storedZoomOpensWithinTheRange()
    {
        QFETCH(QString, stored);
        QFETCH(double, level);
        // An empty row stands for a key that is not there, so nothing is written. The value must
        // be stored before the model is built, since the model takes its opening level from it.
        if (!stored.isEmpty())
            Defaults::shared().setString(HelpPageModel::zoomKey, stored);
        auto model = fixtureModel();
        QCOMPARE(model->zoomLevel(), level);
    }

    void zoomKeysThroughTheKeyboard()
    {
        auto model = fixtureModel();
        WendlowHelpView view(*model, *m_permissions);
        view.resize(900, 600);
        view.show();
        view.activateWindow();
        // The X server sends the keys to the focused window, so pressing them before the window is
        // active would miss the view.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // The level is told in three places, the button's text, its tool tip and its accessible
        // name, and they have to agree; 90 percent is handed to the last two as 0.9.
        const auto shows = [&](int percent) {
            return view.resetButton()->text() == QString::number(percent) + u'%'
                && view.resetButton()->toolTip() == WendlowHelpView::resetToolTip(percent / 100.0)
                && view.resetButton()->accessibleName() == WendlowHelpView::resetAccessibleName(percent / 100.0);
        };
        QVERIFY(shows(100));
        // Each press goes down by 0.1 from 100 percent; the fourth finds the level at its lower
        // limit and leaves it at 70.
        for (const int percent : {90, 80, 70, 70}) {
            pressWithCtrl(XK_minus);
            QTRY_VERIFY(shows(percent));
        }
        QCOMPARE(model->zoomLevel(), 0.7);
        pressWithCtrl(XK_0);
        QTRY_VERIFY(shows(100));
        model->zoom(2.4);
        QVERIFY(shows(240));
        pressWithCtrl(XK_equal);
        QTRY_VERIFY(shows(250));
        pressWithCtrl(XK_equal);
        pressWithCtrl(XK_0);
        QTRY_VERIFY(shows(100));
        // Going back to 100 percent stores 1.0 and does not remove the key.
        QCOMPARE(Defaults::shared().number(HelpPageModel::zoomKey), std::optional<double>(1.0));
    }

    void linksStayOrLeave()
    {
        auto model = fixtureModel();
        QTextBrowser *browser = model->browser();
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        // Brings the section with both links into view, as a click can hit only what the viewport
        // shows.
        model->scroll(u"plain"_qs, false);
        const auto clickOn = [&](const QString &text) {
            QTextCursor cursor = browser->document()->find(text);
            QVERIFY(!cursor.isNull());
            // Two characters into the link, so that the click lands on its text and not on its
            // edge. cursorRect gives viewport coordinates, which is why the click goes to the
            // viewport and not to the browser.
            cursor.setPosition(cursor.selectionStart() + 2);
            const QPoint at = browser->cursorRect(cursor).center();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
        };
        const int place = browser->verticalScrollBar()->value();
        clickOn(u"a web page"_qs);
        QTRY_COMPARE(m_opened, QList<QUrl>{QUrl(u"https://example.org/page"_qs)});
        QCOMPARE(browser->verticalScrollBar()->value(), place);
        // The web link must not make the browser load another page: the guide stays the source and
        // the scroll position stays as it was.
        QCOMPARE(browser->source(), QUrl::fromLocalFile(m_guide));
        clickOn(u"the quoted one"_qs);
        QTRY_VERIFY(atTop(*model, u"a\"b\\c"_qs));
        QCOMPARE(m_opened.size(), 1);
    }

    void thePrintedGuideIsAPdfOfSeveralPages()
    {
        const QString pdf = m_folder.filePath(u"guide.pdf"_qs);
        QString title;
        // Stands in for the print dialog: it sends the printer's output to a PDF file and returns
        // true as an accepted dialog would. It holds references to the local title and path, so it
        // is taken out again right after the click.
        HelpPageModel::setPrintDialogForTesting([&](QPrinter &printer) {
            title = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        WendlowHelpView view(HelpPageModel::shared(), *m_permissions);
        view.printButton()->click();
        HelpPageModel::setPrintDialogForTesting({});
        QCOMPARE(title, u"Wendlow Guide"_qs);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Counts page objects but not the /Pages node that groups them, which the look-ahead turns
        // down because of its s. Latin-1 turns each byte into one character, so binary data in the
        // file cannot upset the conversion.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
        QVERIFY2(QString::fromLatin1(bytes).count(page) > 1, "one page only");
    }

    void searchFiltersTheListAndFindsInThePage()
    {
        auto model = fixtureModel();
        WendlowHelpView view(*model, *m_permissions);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Just the selected section is unfolded, so the sub-heading shows under the first section
        // and is gone from the last list of this test, when Troubleshooting is selected.
        QCOMPARE(rowTitles(view), (QStringList{u"First section"_qs, u"  Sub heading kiwi"_qs, u"Plain section"_qs,
                                               u"Quoted id"_qs, u"Troubleshooting"_qs, u"More troubleshooting"_qs}));
        QVERIFY(view.rows().first()->isSelected());
        QVERIFY(!view.clearButton()->isVisible());
        // Taken while the clear button is hidden, to compare with the size once the button is
        // shown and once it is hidden again.
        const QSize boxSize = view.searchBox()->size();

        view.searchField()->setText(u"hotkey"_qs);
        QCOMPARE(rowTitles(view), (QStringList{u"First section"_qs, u"Troubleshooting"_qs}));
        QVERIFY(view.clearButton()->isVisible());
        // The clear button comes into room the box already had.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(view.searchBox()->size(), boxSize);
        QVERIFY(!view.noMatchLabel()->isVisible());
        // A click on a found section goes there and selects the next match in it.
        view.rows().at(1)->click();
        QCOMPARE(model->currentSectionID(), u"troubleshooting"_qs);
        const QTextCursor found = model->browser()->textCursor();
        QCOMPARE(found.selectedText(), u"hotkey"_qs);
        // The first find of that title is the heading itself, so a later start proves that the
        // match is the one in the clicked section and not one of the two further up.
        QVERIFY(found.selectionStart() > model->browser()->document()->find(u"Troubleshooting"_qs).selectionStart());
        QVERIFY(view.rows().at(1)->isSelected());

        view.searchField()->setText(u"xylophone"_qs);
        QVERIFY(view.rows().isEmpty());
        QVERIFY(view.noMatchLabel()->isVisible());
        QCOMPARE(view.noMatchLabel()->text(), u"Nothing in the guide mentions “xylophone”."_qs);
        // The label repeats what the reader typed, so plain text keeps markup in a query from
        // being rendered.
        QCOMPARE(view.noMatchLabel()->textFormat(), Qt::PlainText);

        view.clearButton()->click();
        QCOMPARE(view.query(), QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(view.searchBox()->size(), boxSize);
        QCOMPARE(rowTitles(view), (QStringList{u"First section"_qs, u"Plain section"_qs, u"Quoted id"_qs,
                                               u"Troubleshooting"_qs, u"More troubleshooting"_qs}));
        QVERIFY(view.rows().at(3)->isSelected());
    }

    // A match found with Return, the guide scrolled away from it, then a search with nothing to
    // find: no mark is left in the guide, and the guide stays where the reader took it.
    void noMarksWithoutAMatch_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addRow("a word the guide lacks typed") << u"type xylophone"_qs;
        QTest::addRow("Return on a word the guide lacks") << u"return xylophone"_qs;
        QTest::addRow("the search box emptied") << u"type"_qs;
        QTest::addRow("only spaces left") << u"type    "_qs;
        QTest::addRow("the clear button") << u"clear"_qs;
    }

    void noMarksWithoutAMatch()
    {
        QFETCH(QString, then);
        auto model = fixtureModel();
        WendlowHelpView view(*model, *m_permissions);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTextBrowser *guide = model->browser();
        view.searchField()->setText(u"hotkey"_qs);
        QTest::keyClick(view.searchField(), Qt::Key_Return);
        QCOMPARE(guide->textCursor().selectedText(), u"hotkey"_qs);
        QScrollBar *bar = guide->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Goes to an end of the guide away from the match, so that a jump back to it would change
        // the value compared below.
        bar->setValue(bar->value() == bar->maximum() ? 0 : bar->maximum());
        const int place = bar->value();

        // The first word of the row is the action and the rest, after one space, is the text to
        // type: "return xylophone" types xylophone and presses Return, while "type" alone empties
        // the field.
        const QString command = then.section(u' ', 0, 0);
        const QString words = then.section(u' ', 1);
        if (command == u"clear") {
            view.clearButton()->click();
        } else {
            view.searchField()->setText(words);
            if (command == u"return")
                QTest::keyClick(view.searchField(), Qt::Key_Return);
        }
        // A match can be marked by the cursor's selection or by extra selections, so both have to
        // be empty.
        QVERIFY(!guide->textCursor().hasSelection());
        QVERIFY(guide->extraSelections().isEmpty());
        QCOMPARE(bar->value(), place);
        // The next search finds again, from where the last match was.
        view.searchField()->setText(u"hotkey"_qs);
        QTest::keyClick(view.searchField(), Qt::Key_Return);
        QCOMPARE(guide->textCursor().selectedText(), u"hotkey"_qs);
    }

    void onlyTroubleshootingInItsTitleCarriesTheSupportButton()
    {
        auto model = fixtureModel();
        WendlowHelpView view(*model, *m_permissions);
        QVERIFY(view.supportButton());
        QCOMPARE(view.findChildren<CopySupportInfoButton *>().size(), 1);
        QCOMPARE(view.supportButton()->text(), u"Copy Support Info…"_qs);
        // Leaves just the section whose title has the word in small letters. It gets no button, so
        // the title is matched with its letter case.
        view.searchField()->setText(u"Last words"_qs);
        QCOMPARE(rowTitles(view), QStringList{u"More troubleshooting"_qs});
        QCOMPARE(view.supportButton(), nullptr);
    }

    void aPendingAnchorClearsTheSearch()
    {
        auto model = fixtureModel();
        WendlowHelpView view(*model, *m_permissions);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.searchField()->setText(u"hotkey"_qs);
        // Writing the key while the page is open is enough: the view reacts within the call, as
        // the next two checks do not wait. The search has to go so that the anchor's section is
        // back in the list.
        Defaults::shared().setString(MainPages::helpAnchorKey, u"lower"_qs);
        QCOMPARE(view.query(), QString());
        QCOMPARE(model->currentID(), u"lower"_qs);
        QTRY_VERIFY(atTop(*model, u"lower"_qs));
        QCOMPARE(Defaults::shared().string(MainPages::helpAnchorKey), std::optional<QString>(QString()));
    }

    void withoutAGuideNothingOpensAndTheAnchorWaits()
    {
        HelpPageModel model(QUrl::fromLocalFile(m_folder.filePath(u"missing.html"_qs)));
        Defaults::shared().setString(MainPages::helpAnchorKey, u"plain"_qs);
        WendlowHelpView view(model, *m_permissions);
        QVERIFY(!model.isLoaded());
        QVERIFY(view.rows().isEmpty());
        // The view has not been shown, so isVisible() would be false for any label; isVisibleTo
        // tells whether it would appear along with the view.
        QVERIFY(!view.noMatchLabel()->isVisibleTo(&view));
        // Without a guide there is nowhere to scroll, so the anchor is not used up and stays
        // stored.
        QCOMPARE(Defaults::shared().string(MainPages::helpAnchorKey), std::optional<QString>(u"plain"_qs));
        view.biggerButton()->click();
        QCOMPARE(model.zoomLevel(), 1.1);
    }

    void comingBackFindsTheGuideWhereItWas()
    {
        auto model = fixtureModel();
        QTextBrowser *browser = model->browser();
        int place = 0;
        {
            WendlowHelpView first(*model, *m_permissions);
            first.resize(900, 600);
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            model->zoom(1.2);
            model->scroll(u"troubleshooting"_qs, false);
            QTRY_VERIFY(atTop(*model, u"troubleshooting"_qs));
            place = browser->verticalScrollBar()->value();
            // Typed after the position is noted: filtering the list must not move the guide, and
            // the query belongs to this view, so the second one starts with an empty field.
            first.searchField()->setText(u"kiwi"_qs);
        }
        // The first view has let go of the browser before being destroyed. Had it remained a
        // child, Qt would have deleted it with the view and the model would be left with a
        // dangling pointer.
        QCOMPARE(browser->parent(), nullptr);
        WendlowHelpView second(*model, *m_permissions);
        second.resize(900, 600);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QCOMPARE(model->browser(), browser);
        QCOMPARE(browser->parentWidget(), &second);
        QCOMPARE(second.query(), QString());
        QCOMPARE(second.resetButton()->text(), u"120%"_qs);
        // Both views have the same size and the zoom is kept, so the text wraps alike and the
        // exact scroll value can be compared.
        QCOMPARE(browser->verticalScrollBar()->value(), place);
        QCOMPARE(model->currentSectionID(), u"troubleshooting"_qs);
    }

    void aLongTitleTakesTwoLinesAtMost()
    {
        const QFont font = Brand::Font::body();
        const QString title = u"A very long section title that goes on and on well past the width of any sidebar"_qs;
        const QStringList lines = HelpSidebarRow::lines(title, font, 200);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith(u'…'));
        QCOMPARE(HelpSidebarRow::lines(u"Short"_qs, font, 200), QStringList{u"Short"_qs});
        HelpSidebarRow row(title, false);
        // The row is as high as two lines plus 12 pixels, so a line spacing of 20 gives 52,
        // however long the title is.
        QCOMPARE(row.heightForWidth(218), 12 + 2 * QFontMetrics(font).lineSpacing());
    }
};

WENDLOW_TEST_MAIN_WITH(TestHelpPage, QApplication)
#include "tst_HelpPage.moc"
