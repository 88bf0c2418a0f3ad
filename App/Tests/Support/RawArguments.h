#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A program started with arguments that are bytes, such as a file name that is not UTF-8: QProcess
// takes each argument as a QString, which cannot hold such a name. The program is started by
// /bin/sh, which turns each argument's escaped form back into its bytes and then replaces itself
// with the program, so the process id is the program's.
struct RawArguments
{
    QString program;
    QStringList arguments;

    // What to hand QProcess for the program and its arguments.
    static RawArguments of(const QString &program, const QList<QByteArray> &arguments);
};
