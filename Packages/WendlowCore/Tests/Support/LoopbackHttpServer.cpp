#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray head(int status, qint64 length, const QByteArray &extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n"
        + "Content-Length: " + QByteArray::number(length) + "\r\n"
        + "Content-Type: application/octet-stream\r\n" + extra + "Connection: close\r\n\r\n";
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    m_thread.setObjectName(QStringLiteral("LoopbackHttpServer"));
    m_thread.start();
    QObject *context = new QObject;
    context->moveToThread(&m_thread);
    // Runs on the server thread while the constructor waits, so m_server and m_port are set before
    // baseUrl() can be called. Port 0 lets the system pick a free port.
    QMetaObject::invokeMethod(context, [this, context] {
        m_server = new QTcpServer(context);
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                handle(socket);
        });
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
    }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Sockets must be closed on the thread they live on. The call blocks until that is done, so
    // destroying this object from the server thread itself would deadlock.
    QMetaObject::invokeMethod(m_server, [this] {
        m_server->close();
        QObject *context = m_server->parent();
        const auto sockets = context->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
        context->deleteLater();
    }, Qt::BlockingQueuedConnection);
    // Comes after deleteLater(): the pending deletion of the context, and of the server as its
    // child, is carried out at the latest while the thread finishes.
    m_thread.quit();
    m_thread.wait();
}

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void LoopbackHttpServer::setRoute(const QString &path, const Route &route)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, route);
}

void LoopbackHttpServer::serve(const QString &path, const QByteArray &body, int status)
{
    setRoute(path, {Kind::body, body, status, {}, 0});
}

void LoopbackHttpServer::redirect(const QString &path, const QString &location, int status)
{
    setRoute(path, {Kind::redirect, {}, status, location, 0});
}

void LoopbackHttpServer::cutAfter(const QString &path, const QByteArray &body, qint64 bytes)
{
    setRoute(path, {Kind::cut, body, 200, {}, bytes});
}

void LoopbackHttpServer::stallAfter(const QString &path, const QByteArray &body, qint64 bytes)
{
    setRoute(path, {Kind::stall, body, 200, {}, bytes});
}

void LoopbackHttpServer::drip(const QString &path, const QByteArray &body, int intervalMs)
{
    // For a drip the last field holds the timer interval in milliseconds, not a byte count.
    setRoute(path, {Kind::drip, body, 200, {}, intervalMs});
}

void LoopbackHttpServer::endless(const QString &path, const QByteArray &chunk)
{
    setRoute(path, {Kind::endless, chunk, 200, {}, 0});
}

void LoopbackHttpServer::remove(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_routes.remove(path);
}

void LoopbackHttpServer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_routes.clear();
    // The request log goes too, so requestCount() starts again from zero; remove() leaves the log
    // alone.
    m_requests.clear();
}

int LoopbackHttpServer::requestCount(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.count(path));
}

QStringList LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void LoopbackHttpServer::handle(QTcpSocket *socket)
{
    socket->setParent(m_server->parent());
    auto *buffer = new QByteArray;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The buffer has no parent, so it is freed with its socket, however the connection ends.
    QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        // A header may arrive in several pieces: wait for the blank line that ends it, but give up
        // once more than 64 KiB came without one.
        if (end < 0) {
            if (buffer->size() > 64 * 1024)
                socket->abort();
            return;
        }
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        if (requestLine.size() < 3 || (requestLine.at(0) != "GET" && requestLine.at(0) != "HEAD")) {
            socket->write(head(400, 0));
            socket->disconnectFromHost();
            return;
        }
        // Only the path is matched and logged, so "/a?x=1" counts as "/a".
        answer(socket, QUrl(QString::fromLatin1(requestLine.at(1))).path());
    });
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const QString &path)
{
    Route route;
    bool found = false;
    {
        // The route is copied under the lock and the reply is written after its release, so a
        // later setRoute() or clear() does not alter a reply under way. Requests without a route
        // are logged as well.
        QMutexLocker lock(&m_mutex);
        m_requests.append(path);
        const auto it = m_routes.constFind(path);
        if (it != m_routes.constEnd()) {
            route = *it;
            found = true;
        }
    }
    if (!found) {
        const QByteArray body = "not found";
        socket->write(head(404, body.size()) + body);
        socket->disconnectFromHost();
        return;
    }
    switch (route.kind) {
    case Kind::body:
        socket->write(head(route.status, route.body.size()) + route.body);
        socket->disconnectFromHost();
        break;
    case Kind::redirect:
        socket->write(head(route.status, 0, "Location: " + route.location.toUtf8() + "\r\n"));
        socket->disconnectFromHost();
        break;
    case Kind::cut:
        // The header promises the whole body but only the first part follows: with 10 bytes and a
        // cut after 4, the client reads Content-Length 10, gets 4 bytes and sees the connection
        // close.
        socket->write(head(200, route.body.size()) + route.body.left(route.bytes));
        socket->disconnectFromHost();
        break;
    case Kind::stall:
        // Promises the full length as a cut does, but leaves the connection open, so the client
        // keeps waiting until it gives up or the server is destroyed.
        socket->write(head(200, route.body.size()) + route.body.left(route.bytes));
        socket->flush();
        break;
    case Kind::drip: {
        socket->write(head(200, route.body.size()));
        auto *timer = new QTimer(socket);
        // One byte per tick, counted in the lambda's own copy of sent: 3 bytes at 50 ms go out at
        // about 50, 100 and 150 ms, and the close follows at 200.
        QObject::connect(timer, &QTimer::timeout, socket, [socket, body = route.body, sent = qsizetype(0)]() mutable {
            if (sent < body.size())
                socket->write(body.mid(sent++, 1));
            else
                socket->disconnectFromHost();
        });
        timer->start(int(route.bytes));
        break;
    }
    case Kind::endless: {
        // Written by hand because head() always states a Content-Length, and this body has no end
        // to announce.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        // The next chunk goes once the last one is on its way, so the stream never piles up here.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk = route.body] {
            if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
                socket->write(chunk);
        });
        socket->write(route.body);
        break;
    }
    }
}
