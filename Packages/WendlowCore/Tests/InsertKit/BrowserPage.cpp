/*
 * Runs a browser on a local test page and reads the page's state back through the window title.
 * Starting passes the field and its text in the page's address, then waits first for the title to
 * report the focus and after that for the accessibility bus to show a focused element of the same
 * process. Every later value comes from the title again, which is read only while the browser's
 * window is the active one.
 */
#include "BrowserPage.h"

#include "DesktopTest.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int startTimeoutMs = 120000;  // a cold browser on a loaded machine

QString program(BrowserPage::Browser browser)
{
    return browser == BrowserPage::Browser::chromium ? QStringLiteral("chromium") : QStringLiteral("firefox-esr");
}

// The name of the active window when the process owns it.
QString activeWindowName(qint64 processId)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    // Returns the raw bytes of a property, or none when it is absent or of another type. Xlib
    // hands over 32-bit items as an array of long, so the byte count uses sizeof(long): one window
    // id takes 8 bytes on a 64-bit system.
    auto property = [display](Window window, const char *name, Atom type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        QByteArray bytes;
        // The length limit counts 32-bit units: 1 << 16 of them is 256 KiB.
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False, type, &actual,
                               &format, &count, &after, &data) == Success && data) {
            bytes = QByteArray(reinterpret_cast<const char *>(data), format == 32 ? count * sizeof(long) : count);
            XFree(data);
        }
        return bytes;
    };
    QString name;
    const QByteArray active = property(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // An absent property has no bytes, so the size is checked before the value is read through the
    // pointer.
    if (active.size() >= int(sizeof(long))) {
        const Window window = *reinterpret_cast<const unsigned long *>(active.constData());
        const QByteArray pid = property(window, "_NET_WM_PID", XA_CARDINAL);
        // Another program's window may be in front; its title must not be taken for the page's.
        if (window && pid.size() >= int(sizeof(long)) && qint64(*reinterpret_cast<const unsigned long *>(pid.constData())) == processId)
            name = QString::fromUtf8(property(window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)));
    }
    XCloseDisplay(display);
    return name;
}

} // namespace

BrowserPage::BrowserPage(Browser browser) : m_browser(browser) {}

BrowserPage::~BrowserPage()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The browser gets 15 seconds to close before it is killed. It has to be gone before the
    // members are destroyed, because its profile lies in the scratch folder that is deleted with
    // them.
    m_process.terminate();
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString BrowserPage::name(Browser browser)
{
    return browser == Browser::chromium ? QStringLiteral("Chromium") : QStringLiteral("Firefox");
}

bool BrowserPage::installed() const
{
    return !QStandardPaths::findExecutable(program(m_browser)).isEmpty();
}

// Always returns false, so a caller can record the reason and leave in one statement.
bool BrowserPage::fail(const QString &why)
{
    m_failure = name(m_browser) + QStringLiteral(": ") + why;
    return false;
}

bool BrowserPage::start(const QString &field, const QString &before)
{
    if (!m_dir.isValid())
        return fail(QStringLiteral("no scratch folder"));
    QUrl page = QUrl::fromLocalFile(QStringLiteral(INSERTKIT_FIELDS_PAGE));
    QUrlQuery query;
    // Encoded beforehand so that characters with a meaning in a query stay part of the text: "a&b"
    // travels as "a%26b" and does not start a second item.
    query.addQueryItem(QStringLiteral("before"), QString::fromLatin1(QUrl::toPercentEncoding(before)));
    page.setQuery(query);
    page.setFragment(field);
    QStringList arguments;
    if (m_browser == Browser::chromium) {
        // As root it runs only without its sandbox; everything else is as a user starts it.
        arguments << QStringLiteral("--no-sandbox") << QStringLiteral("--user-data-dir=") + m_dir.path()
                  << QStringLiteral("--no-first-run") << page.toString(QUrl::FullyEncoded);
    } else {
        arguments << QStringLiteral("--no-remote") << QStringLiteral("--profile") << m_dir.path()
                  << page.toString(QUrl::FullyEncoded);
    }
    // Their logs (a missing system bus, GPU and sandbox notes) are no part of the test's.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(program(m_browser), arguments);
    if (!m_process.waitForStarted(30000))
        return fail(QStringLiteral("did not start"));
    const bool ready = DesktopTest::waitUntil([&] { return values().value(QStringLiteral("focus")).toString() == field; },
                                              startTimeoutMs);
    if (!ready)
        return fail(QStringLiteral("the page did not load with its field focused (window name \"%1\")").arg(title()));
    // Wendlow's own focus reader sees the field: the browser's accessible tree is built.
    const FocusedElement element = DesktopTest::readUntil(
        [&](const FocusedElement &e) { return e.present && e.processId == processId() && e.role != FocusedElement::Role::document; },
        startTimeoutMs);
    // On a timeout the last reading comes back as well, so its presence and process are tested
    // again.
    if (!element.present || element.processId != processId())
        return fail(QStringLiteral("the focused field is not on the accessibility bus (%1)").arg(DesktopTest::describe(element)));
    return true;
}

QString BrowserPage::title() const
{
    return activeWindowName(processId());
}

QJsonObject BrowserPage::values() const
{
    // The title carries percent-encoded JSON between the first "[" and the next "]". For example,
    // "[%7B%22focus%22%3A%22line%22%7D]" becomes an object whose "focus" is "line". A missing
    // bracket or invalid JSON gives an empty object.
    const QString name = title();
    const qsizetype open = name.indexOf(QLatin1Char('['));
    const qsizetype close = name.indexOf(QLatin1Char(']'), open);
    if (open < 0 || close < 0)
        return {};
    const QString encoded = name.mid(open + 1, close - open - 1);
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(encoded.toLatin1())).object();
}
