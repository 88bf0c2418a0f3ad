/*
 * Runs a Python script as a separate process and turns its tab-separated lines into elements; the
 * search by name repeats that whole reading until the name turns up or the time is gone. Both wait
 * by spinning the event loop, so slots and timers of the test can run in between.
 */
#include "AccessibleTree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

namespace AccessibleTree {

bool exposeThisProcess()
{
    return qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
}

QList<Element> read(int timeoutMs)
{
    return readProcess(QCoreApplication::applicationPid(), timeoutMs);
}

QList<Element> readProcess(qint64 processId, int timeoutMs)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(WENDLOW_SOURCE_DIR "/App/Tests/Support/accessible_tree.py"),
                  QString::number(processId)});
    // The bus asks this process about itself: its event loop must keep running meanwhile.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, timeoutMs)) {
        reader.kill();
        reader.waitForFinished(2000);
        return {};
    }
    QList<Element> elements;
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The empty piece after the last newline is dropped here. States may be missing:
        // "a\tb\tc\t" still splits into four fields and gives an empty list.
        if (fields.size() < 4)
            continue;
        elements.append({fields.at(0), fields.at(1), fields.at(2),
                         fields.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts)});
    }
    return elements;
}

std::optional<Element> find(const QString &name, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        // With 300 ms left the reader still gets 1000, so a search can outlast `timeoutMs`.
        for (const Element &element : read(int(qMax<qint64>(1000, deadline.remainingTime())))) {
            if (element.name == name)
                return element;
        }
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

} // namespace AccessibleTree
