/*
 * Runs a tiny HTTP server on the local machine that gives a download one fixed answer, and
 * supplies addresses for reaching it or for failing to connect.
 */
#include "LoopbackLibrary.h"

#include <QTcpSocket>

LoopbackLibrary::LoopbackLibrary(Answer answer)
{
    // No port is given, so the system picks a free one, which base() reads back.
    m_server.listen(QHostAddress::LocalHost);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, answer] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                socket->readAll();
                if (answer == Answer::notFound) {
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    return;
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                // The socket stays open with 543 promised bytes unsent, which keeps the client
                // waiting.
                socket->write(QByteArray(457, 'x'));
            });
        }
    });
}

QUrl LoopbackLibrary::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

QUrl LoopbackLibrary::unreachable()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Binding briefly yields a port that was free; closing the probe leaves it without a listener.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}
