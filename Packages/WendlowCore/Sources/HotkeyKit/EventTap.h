#pragma once

#include "EventTranslation.h"
#include "InputEvent.h"

#include <QByteArray>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

class QSocketNotifier;
class X11Connection;

// The global input listener: XInput2 raw key and button events of every master device, selected
// on the root window of a connection of its own. There is no grab, so no application loses a
// key; events are read on the main thread through a socket notifier, translated, and handed to
// the handler with the time of delivery (seconds on the monotonic clock).
//
// Events typed through the core XTEST devices (our own synthetic paste) are ignored. When the
// X connection is lost the listener stops itself; its owner makes a new one.
class EventTap : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const InputEvent &event, double time)>;

    // An empty display name means $DISPLAY.
    explicit EventTap(Handler handler, const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~EventTap() override;

    // True when running afterwards. With a listener already running, returns true at once.
    bool start();
    void stop();
    bool isRunning() const { return m_connection != nullptr; }

    // Called after the system had disabled the listener and it was enabled again. An X server
    // never disables raw events, so this listener never calls it; kept for its owner.
    std::function<void()> onReenable;

    // The names of the devices whose events are our own synthetic input.
    static const QStringList &ignoredDeviceNames();

private:
    bool selectRawEvents();
    void findIgnoredDevices();
    void seedHeldKeys();
    void readEvents();
    void handleRawEvent(int type, quint32 detail, int sourceDevice);
    void connectionLost();

    Handler m_handler;
    QByteArray m_displayName;
    std::unique_ptr<X11Connection> m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_xinputOpcode = 0;
    QSet<int> m_ignoredDevices;
    EventTranslation m_translation;
};
