#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server for download tests, on 127.0.0.1 with a port of the system's choice.
// It runs on a thread of its own, so a test may block its main thread while a download talks to
// it. Every answer closes its connection. Unknown paths get 404.
class LoopbackHttpServer
{
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;

    // Answers GET `path` with `body` and `status`.
    void serve(const QString &path, const QByteArray &body, int status = 200);
    // Answers with a redirect to `location` (a path on this server or a full address).
    void redirect(const QString &path, const QString &location, int status = 302);
    // Announces the whole body, sends its first `bytes` and then closes the connection.
    void cutAfter(const QString &path, const QByteArray &body, qint64 bytes);
    // Announces the whole body, sends its first `bytes` and then sends nothing more.
    void stallAfter(const QString &path, const QByteArray &body, qint64 bytes);
    // Announces the whole body and sends it one byte every `intervalMs`: never silent for long,
    // yet slow without end.
    void drip(const QString &path, const QByteArray &body, int intervalMs);
    // Announces no length and sends `chunk` over and over until the client goes.
    void endless(const QString &path, const QByteArray &chunk);
    void remove(const QString &path);
    void clear();

    int requestCount(const QString &path) const;
    QStringList requests() const;

private:
    enum class Kind { body, redirect, cut, stall, drip, endless };
    struct Route
    {
        Kind kind = Kind::body;
        QByteArray body;
        int status = 200;
        QString location;
        qint64 bytes = 0;
    };

    void handle(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &path);
    void setRoute(const QString &path, const Route &route);

    mutable QMutex m_mutex;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
};
