#include "RealApplication.h"

#include "DesktopTest.h"
#include "InsertKit/AtspiBusAddress.h"
#include "InsertKit/FocusTracker.h"
#include "InsertKit/Workspace.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <csignal>

namespace {

// Bounds, not waits: on a loaded machine a first start of a large application takes long.
constexpr int startLimitMs = 120000;
constexpr int fieldLimitMs = 60000;

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Qt 5 applications (Konsole) find the accessibility bus only where the display names it, as
// the desktop's bus launcher does at its start; a test's own launcher takes the name away
// again when it ends. The display names the bus the test reads.
void publishAccessibilityBus(const QString &address)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const QByteArray bytes = address.toUtf8();
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "AT_SPI_BUS", False), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace

RealApplication::Kind RealApplication::gnomeTerminal()
{
    Kind kind;
    kind.name = QStringLiteral("GNOME Terminal");
    kind.program = QStringLiteral("gnome-terminal");
    kind.windowClass = QStringLiteral("Gnome-terminal");
    kind.terminal = true;
    kind.privateBus = true;
    // --wait: the client lives as long as the shell, so the test knows when the input ended.
    kind.arguments = [](const QString &, const QString &command) {
        return QStringList{QStringLiteral("gnome-terminal"), QStringLiteral("--wait"), QStringLiteral("--"),
                           QStringLiteral("sh"), QStringLiteral("-c"), command};
    };
    return kind;
}

RealApplication::Kind RealApplication::konsole()
{
    Kind kind;
    kind.name = QStringLiteral("Konsole");
    kind.program = QStringLiteral("konsole");
    kind.windowClass = QStringLiteral("konsole");
    kind.terminal = true;
    kind.arguments = [](const QString &, const QString &command) {
        return QStringList{QStringLiteral("konsole"), QStringLiteral("--separate"), QStringLiteral("--nofork"),
                           QStringLiteral("--hide-menubar"), QStringLiteral("--hide-tabbar"), QStringLiteral("-e"),
                           QStringLiteral("sh"), QStringLiteral("-c"), command};
    };
    return kind;
}

RealApplication::Kind RealApplication::gedit()
{
    Kind kind;
    kind.name = QStringLiteral("gedit");
    kind.program = QStringLiteral("gedit");
    kind.windowClass = QStringLiteral("gedit");
    kind.arguments = [](const QString &document, const QString &) {
        return QStringList{QStringLiteral("gedit"), QStringLiteral("--standalone"), QStringLiteral("--new-window"),
                           document};
    };
    return kind;
}

QList<RealApplication::Kind> RealApplication::all()
{
    return {gnomeTerminal(), konsole(), gedit()};
}

RealApplication::RealApplication(Kind kind) : m_kind(std::move(kind)) {}

RealApplication::~RealApplication()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // GNOME Terminal's server belongs to the private bus and outlives its client.
    if (m_kind.privateBus && m_windowProcess > 0)
        ::kill(pid_t(m_windowProcess), SIGTERM);
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }
    // The next application of the kind must not find this one's window in front.
    if (m_window != 0) {
        RunningApplication window;
        window.window = m_window;
        DesktopTest::waitUntil([&] { return Workspace::shared().isTerminated(window); }, startLimitMs);
    }
}

bool RealApplication::installed() const
{
    return !QStandardPaths::findExecutable(m_kind.program).isEmpty();
}

bool RealApplication::fail(const QString &why)
{
    m_failure = m_kind.name + QStringLiteral(": ") + why;
    return false;
}

bool RealApplication::startBus(QProcessEnvironment environment)
{
    // The services it starts (GNOME Terminal's server) have the application's environment.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_bus.setProcessEnvironment(environment);
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000))
        return false;
    return DesktopTest::waitUntil([this] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; },
                                  startLimitMs)
           && m_bus.canReadLine();
}

bool RealApplication::start(const QString &before)
{
    if (!installed())
        return fail(QStringLiteral("not installed (scripts/setup --test installs it)"));
    if (!m_dir.isValid())
        return fail(QStringLiteral("no scratch folder"));
    m_before = before;
    m_file = m_dir.filePath(QStringLiteral("field.txt"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Settings stay in the process: nothing of dconf is started for the test's applications.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.remove(QStringLiteral("WENDLOW_DESKTOP_SESSION"));
    // The accessibility bus the test reads, named outright: the one published on the display
    // may be another test's, gone or going.
    QFuture<QString> accessibility = QtConcurrent::run([] { return AtspiBusAddress::find(); });
    if (!DesktopTest::waitFor(accessibility, startLimitMs) || accessibility.result().isEmpty())
        return fail(QStringLiteral("no accessibility bus"));
    environment.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), accessibility.result());
    publishAccessibilityBus(accessibility.result());
    if (m_kind.privateBus) {
        if (!startBus(environment))
            return fail(QStringLiteral("no session bus of its own"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(m_bus.readLine().trimmed()));
    }

    QString command;
    if (m_kind.terminal) {
        // The text before the cursor is printed at the prompt; what follows goes to the file.
        command = QStringLiteral("printf '%s' %1; exec cat > %2").arg(shellQuoted(before), shellQuoted(m_file));
    } else {
        QFile document(m_file);
        if (!document.open(QIODevice::WriteOnly) || document.write(before.toUtf8()) != before.toUtf8().size())
            return fail(QStringLiteral("the document could not be written"));
    }
    const QStringList arguments = m_kind.arguments(m_file, command);
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(arguments.first(), arguments.mid(1));
    if (!m_process.waitForStarted(startLimitMs))
        return fail(QStringLiteral("did not start"));
    if (m_kind.terminal
        && !DesktopTest::waitUntil([this] { return QFile::exists(m_file) || m_process.state() == QProcess::NotRunning; },
                                   startLimitMs))
        return fail(QStringLiteral("its shell never ran"));

    // Its window in front: the process behind it is the one the accessibility bus names.
    const bool front = DesktopTest::waitUntil(
        [this] {
            const auto frontmost = Workspace::shared().frontmost();
            if (!frontmost || frontmost->processId <= 0 || frontmost->processId == Workspace::ownProcessId())
                return false;
            if (frontmost->windowClass.compare(m_kind.windowClass, Qt::CaseInsensitive) != 0)
                return false;
            m_windowProcess = frontmost->processId;
            m_window = frontmost->window;
            return true;
        },
        startLimitMs);
    if (!front)
        return fail(QStringLiteral("its window never came to the front"));
    return waitForField(int(before.toUcs4().size()));
}

bool RealApplication::waitForField(int caret)
{
    const FocusedElement element = DesktopTest::readUntil(
        [&](const FocusedElement &e) {
            const bool field = e.present && e.processId == m_windowProcess && e.hasTextInterface;
            if (field && e.selectionStart == caret)
                return true;
            // An editor opens its document with the cursor at the start: to the end, once its
            // text view has the focus.
            if (field && !m_kind.terminal)
                DesktopTest::pressKey(XK_End, {XK_Control_L});
            return false;
        },
        fieldLimitMs);
    if (element.present && element.processId == m_windowProcess && element.selectionStart == caret)
        return true;
    return fail(QStringLiteral("its field never had the focus with the cursor at %1: %2")
                    .arg(caret)
                    .arg(DesktopTest::describe(element)));
}

bool RealApplication::bringToFront()
{
    if (!DesktopTest::bringToFront(m_windowProcess))
        return fail(QStringLiteral("could not be brought to the front"));
    return DesktopTest::waitUntil(
        [this] {
            QFuture<FocusedElement> reading = FocusTracker::shared().focusedElement();
            return DesktopTest::waitFor(reading, 5000) && reading.result().processId == m_windowProcess;
        },
        fieldLimitMs);
}

QByteArray RealApplication::fileContents() const
{
    QFile file(m_file);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RealApplication::finish()
{
    if (m_kind.terminal) {
        // The line ends, then the input: cat writes the line and exits, and so does the shell.
        DesktopTest::pressKey(XK_Return);
        DesktopTest::pressKey(XK_d, {XK_Control_L});
        if (!m_process.waitForFinished(startLimitMs))
            return QStringLiteral("<the terminal's input never ended>");
        QString text = m_before + QString::fromUtf8(fileContents());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    }
    const QByteArray unsaved = fileContents();
    DesktopTest::pressKey(XK_s, {XK_Control_L});
    // gedit writes the document anew: wait for contents other than those it opened with.
    if (!DesktopTest::waitUntil([&] { return fileContents() != unsaved && !fileContents().isEmpty(); }, startLimitMs))
        return QStringLiteral("<the document was never saved>");
    QString text = QString::fromUtf8(fileContents());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}
