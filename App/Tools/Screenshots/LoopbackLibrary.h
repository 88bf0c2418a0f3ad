#pragma once

#include <QTcpServer>
#include <QUrl>

// A model library on the loopback. Stalling, it sends the first 457 of the 1000 bytes of the
// one file of a small model and then nothing more, so a download stays at 45 %; otherwise it
// answers that it has no such file.
class LoopbackLibrary
{
public:
    enum class Answer { stall, notFound };

    explicit LoopbackLibrary(Answer answer);
    QUrl base() const;

    // A library address where nothing listens: the connection is refused.
    static QUrl unreachable();

private:
    QTcpServer m_server;
};
