/*
 * Assembles the parts of the main window around one session. The permissions get a probe that
 * returns a value the test sets; probe and fixture share that value and its mutex by shared
 * pointer, so both stay valid for a probe that runs on another thread or outlasts the fixture.
 */
#include "ShellFixture.h"

#include "Session/DictationSession.h"

#include <QMutex>
#include <QTest>

ShellFixture::ShellFixture()
    : m_reading(std::make_shared<Permissions::Reading>(
          Permissions::Reading{Permissions::Microphone::granted, true, true})),
      m_mutex(std::make_shared<QMutex>())
{
    m_session = m_sessionFixture.makeSession();
    m_hotkeys = std::make_unique<HotkeyController>(*m_session);
    m_floatingButton = std::make_unique<FloatingButton>(*m_session, [] {});
    auto reading = m_reading;
    auto mutex = m_mutex;
    m_permissions = std::make_unique<Permissions>([reading, mutex] {
        QMutexLocker lock(mutex.get());
        return *reading;
    }, [] { return true; });
    m_permissions->refresh();
    // The reading may arrive after refresh() has returned, so this waits with events running. A
    // timeout fails the test and leaves the constructor at this point.
    QTRY_VERIFY(m_permissions->hasReading());
    m_actions = std::make_unique<AppActions>(AppActions::Handlers{});
}

ShellFixture::~ShellFixture() = default;

void ShellFixture::setReading(const Permissions::Reading &reading)
{
    QMutexLocker lock(m_mutex.get());
    *m_reading = reading;
}

Permissions::Reading ShellFixture::reading() const
{
    QMutexLocker lock(m_mutex.get());
    return *m_reading;
}

WendlowMainView::Environment ShellFixture::environment()
{
    return {m_sessionFixture.container().mainContext(), *m_session, *m_hotkeys, *m_floatingButton, *m_permissions};
}
