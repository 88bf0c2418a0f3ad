#include "SoundServerStreams.h"

#include <QCoreApplication>
#include <QProcess>

int ourSinkInputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished(5000);
    const QString out = QString::fromUtf8(pactl.readAllStandardOutput());
    return int(out.count(QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid())));
}
