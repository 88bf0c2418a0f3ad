#include "Help/CrashHandler.h"

#include "TextKit/AppVersion.h"
#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

constexpr unsigned backtraceSeconds = 5;

// Everything the handler writes is prepared here, before any crash.
char reportFolder[4096];
char reportHeader[512];
volatile sig_atomic_t handling = 0;
alignas(16) char alternateStack[64 * 1024];

// Small async-signal-safe writers into a fixed buffer.
struct Line
{
    char text[160];
    size_t length = 0;

    void add(const char *piece)
    {
        while (*piece && length + 1 < sizeof text)
            text[length++] = *piece++;
        text[length] = '\0';
    }
    void addNumber(unsigned long value, int width = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value && count < 24);
        while (count < width && count < 24)
            digits[count++] = '0';
        while (count && length + 1 < sizeof text)
            text[length++] = digits[--count];
        text[length] = '\0';
    }
};

void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV, segmentation fault";
    case SIGBUS: return "SIGBUS, bus error";
    case SIGILL: return "SIGILL, illegal instruction";
    case SIGFPE: return "SIGFPE, arithmetic error";
    case SIGABRT: return "SIGABRT, aborted";
    default: return "fatal signal";
    }
}

// Calendar date of a day count since 1970-01-01 (Howard Hinnant's civil_from_days).
void civilFromDays(long days, long &year, unsigned &month, unsigned &day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = long(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// "2025-01-31" then `between`, then "12:04:59"; the time separators are `colon`.
void addTime(Line &line, time_t now, const char *between, const char *colon)
{
    const long seconds = long(now);
    long days = seconds / 86400;
    long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    civilFromDays(days, year, month, day);
    line.addNumber((unsigned long)(year), 4);
    line.add("-");
    line.addNumber(month, 2);
    line.add("-");
    line.addNumber(day, 2);
    line.add(between);
    line.addNumber((unsigned long)(rest / 3600), 2);
    line.add(colon);
    line.addNumber((unsigned long)(rest / 60 % 60), 2);
    line.add(colon);
    line.addNumber((unsigned long)(rest % 60), 2);
}

void writeReport(int signal)
{
    const time_t now = ::time(nullptr);
    Line name;
    name.add("/Wendlow-");
    addTime(name, now, "-", "");
    name.add("-");
    name.addNumber((unsigned long)(::getpid()));
    name.add(".crash");

    char path[sizeof reportFolder + sizeof name.text];
    const size_t folderLength = ::strlen(reportFolder);
    ::memcpy(path, reportFolder, folderLength);
    ::memcpy(path + folderLength, name.text, name.length + 1);

    ::mkdir(reportFolder, OwnerOnly::folderMode);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, OwnerOnly::fileMode);
    if (fd < 0)
        return;
    writeAll(fd, reportHeader, ::strlen(reportHeader));
    Line date;
    date.add("Date: ");
    addTime(date, now, " ", ":");
    date.add(" UTC\n");
    writeAll(fd, date.text, date.length);
    Line cause;
    cause.add("Signal: ");
    cause.addNumber((unsigned long)(signal));
    cause.add(" (");
    cause.add(signalName(signal));
    cause.add(")\nBacktrace:\n");
    writeAll(fd, cause.text, cause.length);
    // The essentials are on disk. Walking and naming the frames takes the dynamic loader's
    // lock, which the crash may have left held (a thread stopped inside dlopen): should that
    // hang, the alarm ends the program, which must not freeze on its way out.
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(backtraceSeconds);
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void handle(int signal, siginfo_t *, void *)
{
    if (!handling) {
        handling = 1;
        writeReport(signal);
    }
    // The default course: the program ends by the same signal, as it would have without us.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

namespace CrashHandler {

QString folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/com.pardu.wendlow/Crash Reports");
}

void install()
{
    const QByteArray path = QFile::encodeName(folder());
    if (size_t(path.size()) + 1 > sizeof reportFolder)
        return;
    ::memcpy(reportFolder, path.constData(), size_t(path.size()) + 1);
    // Both folders are Wendlow's own: made 0700, or tightened to it when made beforehand.
    const QString reports = folder();
    if (PrivateFolder::own(QFileInfo(reports).path()))
        PrivateFolder::own(reports);

    const QByteArray header = "Wendlow crash report\nVersion: " + AppVersion::current().display().toUtf8() + '\n';
    ::strncpy(reportHeader, header.constData(), sizeof reportHeader - 1);

    // backtrace() loads its unwinder on first use, which may allocate: do that now.
    void *frame = nullptr;
    ::backtrace(&frame, 1);

    // The alternate stack serves the main thread only, where the interface and the event
    // handling run. A stack overflow in a worker thread (decoding, the speech and language
    // models) finds no stack for the handler: the program still ends by SIGSEGV, without a report.
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = handle;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace CrashHandler
