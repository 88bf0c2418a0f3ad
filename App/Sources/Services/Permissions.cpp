/*
 * Keeps the last reading of the microphone and accessibility, and renews it off the main thread.
 * refresh() queues a probe on a private pool; its result returns to the object's own thread as a
 * queued call, which stores it and emits the signals. The flags and the reading are touched only
 * there, so they need no lock. requestAccessibility() sends its enabler through the same pool and
 * refreshes afterwards.
 */
#include "Services/Permissions.h"

#include "CaptureKit/AudioDevices.h"
#include "InsertKit/AccessibilityAccess.h"
#include "Services/DesktopSettings.h"
#include "Store/Defaults.h"
#include "Utils/Log.h"

#include <QPointer>
#include <QThreadPool>

Permissions::Permissions(Probe probe, Enabler enabler, QObject *parent)
    : QObject(parent), m_probe(probe ? std::move(probe) : Probe(&Permissions::readSystem)),
      m_enabler(enabler ? std::move(enabler) : Enabler(&Permissions::enableSystemBus)),
      m_pool(new QThreadPool)
{
    // With one thread, probes and enablers run one after another, so two of them never overlap.
    m_pool->setMaxThreadCount(1);
}

Permissions::~Permissions()
{
    // A probe stuck on a hung peer must not hold up the quit: its pool is left to the exit.
    if (m_pool->waitForDone(3000))
        delete m_pool;
}

Permissions::Reading Permissions::readSystem()
{
    Reading reading;
    reading.microphone = AudioDevices::current().answers() ? Microphone::granted : Microphone::denied;
    reading.x11Input = AccessibilityAccess::hasX11Input();
    // Without X11 input the bus isn't asked at all, and accessibility reads as off even if the bus
    // is on.
    reading.accessibility = reading.x11Input && AccessibilityAccess::isBusEnabled();
    return reading;
}

bool Permissions::enableSystemBus()
{
    return AccessibilityAccess::hasX11Input() && AccessibilityAccess::setBusEnabled(true);
}

void Permissions::refresh()
{
    if (m_probing) {
        m_refreshAgain = true;
        return;
    }
    startProbe();
}

void Permissions::startProbe()
{
    m_probing = true;
    QPointer<Permissions> self(this);
    Probe probe = m_probe;
    m_pool->start([self, probe] {
        const Reading reading = probe();
        QMetaObject::invokeMethod(
            self.data(),
            [self, reading] {
                // The object may be gone by the time the queued call runs.
                if (!self)
                    return;
                self->m_probing = false;
                self->publish(reading);
                // However many refreshes were asked during the probe, they add up to one more:
                // three calls set the same flag.
                if (self->m_refreshAgain) {
                    self->m_refreshAgain = false;
                    self->startProbe();
                }
            },
            Qt::QueuedConnection);
    });
}

void Permissions::publish(const Reading &reading)
{
    // Set before the signals, so a slot that calls whenRead() runs its function at once instead of
    // waiting for a signal already sent.
    const bool first = !m_hasReading;
    m_hasReading = true;
    if (reading != m_reading) {
        m_reading = reading;
        qCInfo(logPermissions, "Microphone %s, Accessibility %s", qPrintable(microphoneName(reading.microphone)),
               reading.accessibility ? "granted" : "off");
        Q_EMIT changed();
    }
    if (first)
        Q_EMIT firstReading();
}

void Permissions::whenRead(QObject *context, std::function<void()> then)
{
    if (m_hasReading) {
        then();
        return;
    }
    // The lambda needs its own connection to disconnect itself, but connect() returns it only
    // after the lambda is built, so both share a holder filled in afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &Permissions::firstReading, context, [connection, then = std::move(then)] {
        QObject::disconnect(*connection);
        then();
    });
}

void Permissions::requestMicrophone()
{
    if (m_reading.microphone != Microphone::notAsked) {
        DesktopSettings::open(DesktopSettings::Page::sound);
        return;
    }
    refresh();
}

void Permissions::requestAccessibility()
{
    // Later requests go to the desktop's settings; without a settings program they turn the bus
    // on again as the first one did.
    if (Defaults::shared().boolValue(promptShownKey).value_or(false)
        && DesktopSettings::command(DesktopSettings::Page::accessibility)) {
        DesktopSettings::open(DesktopSettings::Page::accessibility);
        return;
    }
    // Stored before the enabler runs, so the request counts as made even if enabling fails. The
    // enabler's result is dropped, since the refresh that follows reads the real state.
    Defaults::shared().setBool(promptShownKey, true);
    QPointer<Permissions> self(this);
    Enabler enabler = m_enabler;
    m_pool->start([self, enabler] {
        enabler();
        QMetaObject::invokeMethod(
            self.data(), [self] { if (self) self->refresh(); }, Qt::QueuedConnection);
    });
}

QString Permissions::allowEffectText()
{
    return QStringLiteral("Allow switches on your desktop’s assistive-technology support, for every program.");
}

QString Permissions::microphoneName(Microphone microphone)
{
    switch (microphone) {
    case Microphone::notAsked:
        return QStringLiteral("notAsked");
    case Microphone::granted:
        return QStringLiteral("granted");
    case Microphone::denied:
        return QStringLiteral("denied");
    }
    return {};
}
