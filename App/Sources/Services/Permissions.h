#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;

// The one record of the two permissions dictation needs: the microphone (the sound server
// answers) and accessibility (an X11 display with XInput2 and XTEST, and the accessibility bus
// switched on). The readings come from a probe that may wait for other programs, so it never
// runs on the main thread: refresh() starts it on a worker and the result is published on the
// main thread, with changed() and one log line, only when a value differs.
//
// Linux has no microphone prompt: once read, the microphone is granted or denied, never
// "not asked". The hotkey listener needs X11 input only, so x11Input() is published beside
// accessibility().
class Permissions : public QObject
{
    Q_OBJECT

public:
    enum class Microphone { notAsked, granted, denied };

    struct Reading
    {
        Microphone microphone = Microphone::notAsked;
        bool accessibility = false;
        bool x11Input = false;

        bool operator==(const Reading &) const = default;
    };

    // Runs on a worker thread; may block.
    using Probe = std::function<Reading()>;
    // Turns the accessibility bus on; runs on a worker thread. True when the bus took it.
    using Enabler = std::function<bool()>;

    static inline const QString promptShownKey = QStringLiteral("WendlowAccessibilityPromptShown");

    // Without a probe, the system is read: the sound server, the X display and the bus.
    explicit Permissions(Probe probe = {}, Enabler enabler = {}, QObject *parent = nullptr);
    ~Permissions() override;

    static Reading readSystem();
    static bool enableSystemBus();

    Microphone microphone() const { return m_reading.microphone; }
    bool accessibility() const { return m_reading.accessibility; }
    bool x11Input() const { return m_reading.x11Input; }
    // False until the first probe has answered.
    bool hasReading() const { return m_hasReading; }

    // Starts a probe unless one is still running; a refresh asked meanwhile runs once the
    // running one ends, so a hung peer never piles probes up.
    void refresh();
    // Runs `then` on the main thread once a first reading is published (at once when it is).
    void whenRead(QObject *context, std::function<void()> then);

    // Opens the desktop's sound settings once the microphone has been read; before that it
    // reads it.
    void requestMicrophone();
    // The first time, records that the user was asked and turns the accessibility bus on (the
    // click is the consent); afterwards it opens the desktop's accessibility settings, or, on a
    // desktop without a settings program, turns the bus on again.
    void requestAccessibility();

    static QString microphoneName(Microphone microphone);
    // Said beside every Allow that runs requestAccessibility: what the switch turns on.
    static QString allowEffectText();

Q_SIGNALS:
    void changed();
    void firstReading();

private:
    void publish(const Reading &reading);
    void startProbe();

    Probe m_probe;
    Enabler m_enabler;
    Reading m_reading;
    bool m_hasReading = false;
    bool m_probing = false;
    bool m_refreshAgain = false;
    QThreadPool *m_pool;
};
