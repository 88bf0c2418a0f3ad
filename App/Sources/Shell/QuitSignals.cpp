/*
 * The signal handler writes the signal's number into one end of a socket pair, and a notifier on
 * the other end reads it in the event loop, where logging and quitting are allowed.
 */
#include "Shell/QuitSignals.h"

#include "Utils/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace QuitSignals {

namespace {

int pipeEnds[2] = {-1, -1};

// Runs in signal context, so it keeps to write(), which is async-signal-safe.
void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

} // namespace

void install()
{
    if (pipeEnds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
        qCWarning(logApp, "Quit signals are not handled: no socket pair");
        return;
    }
    auto *notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(pipeEnds[1], &byte, 1) == 1) {
            qCInfo(logApp, "Quitting on signal %d", int(byte));
            QCoreApplication::quit();
        }
    });
    // The handlers go in last, when the notifier is ready for their byte.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

} // namespace QuitSignals
