#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

class PulseConnection;
struct pa_context;

// Tells when the sound server's inputs change: a source plugged in, removed or changed, or
// another default source chosen. A connection of its own subscribes to the server's source and
// server events and posts each burst of them as one changed() on the watch's thread. Nothing
// here waits for the server: when it does not answer, or goes away, the watch tries again every
// two seconds and reports changed() when it is back.
class SourceWatch : public QObject
{
    Q_OBJECT

public:
    explicit SourceWatch(QObject *parent = nullptr);
    ~SourceWatch() override;

    // The subscription is in place.
    bool isWatching() const { return m_watching; }

    static constexpr int retryMs = 2000;

Q_SIGNALS:
    void changed();

private:
    void connectToServer();
    void dropContext();
    void serverReady();
    void serverLost();

    static void onState(pa_context *context, void *watch);
    static void onEvent(pa_context *context, int type, quint32 index, void *watch);

    std::unique_ptr<PulseConnection> m_pulse;
    pa_context *m_context = nullptr; // guarded by the connection's lock
    bool m_watching = false;
    QTimer m_burst;
    QTimer m_retry;
};
