/*
 * Installs a Qt message handler that copies one category's messages into a list and passes
 * everything on to the handler before it. The state is global, so only one HotkeyLog may live at a
 * time.
 */
#include "HotkeyLog.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace {

QMutex mutex;
QStringList collected;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "com.pardu.wendlow.hotkey") == 0) {
        // Qt may call the handler from any thread.
        QMutexLocker lock(&mutex);
        collected.append(message);
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

HotkeyLog::HotkeyLog()
{
    clear();
    previous = qInstallMessageHandler(collect);
}

HotkeyLog::~HotkeyLog()
{
    qInstallMessageHandler(previous);
}

QStringList HotkeyLog::lines() const
{
    QMutexLocker lock(&mutex);
    return collected;
}

void HotkeyLog::clear()
{
    QMutexLocker lock(&mutex);
    collected.clear();
}
