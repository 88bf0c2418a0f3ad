// Time from a key typed through XTEST to the hotkey controller's action, through the real
// listener, engine and controller, on the display of scripts/bench's headless desktop. The keys
// come from a master device of the benchmark's own, as a keyboard's would (the core XTEST device
// is our own paste's and is ignored by the listener).
#include "HotkeyKit/DictationSessionControl.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/HotkeyEngine.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {

// An X keycode, as the XTEST call takes it, not a keysym.
constexpr unsigned leftAlt = 64;

// A session that stays idle whatever it is told: start() only counts, so each tap meets the same
// phase as the one before and the benchmark can wait for the count to rise.
class CountingSession : public DictationSessionControl
{
public:
    Phase phase() const override { return Phase::idle; }
    StartedBy startedBy() const override { return StartedBy::toggle; }
    void start(StartedBy) override { ++starts; }
    void stop() override {}
    void cancel() override {}
    void holdToTalkEnded() override {}
    void setOnChange(std::function<void()>) override {}
    int starts = 0;
};

// A master keyboard of our own and its XTEST slave.
class Keyboard
{
public:
    Keyboard()
    {
        // Opens the display named by DISPLAY. On failure m_device stays null, which isReady()
        // reports.
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        int major = 2, minor = 2;
        XIQueryVersion(m_display, &major, &minor);
        // The process id keeps the name apart from that of another run on the same display, since
        // the devices are found again by name below.
        const QByteArray name = "wendlow-bench-" + QByteArray::number(QCoreApplication::applicationPid());
        XIAddMasterInfo add{XIAddMaster, const_cast<char *>(name.constData()), True, True};
        XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&add), 1);
        XSync(m_display, False);
        int count = 0;
        XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            // The server makes a pointer and keyboard pair from the one request, each with an
            // XTEST slave. The pointer's id is enough for the destructor, as removing one master
            // of a pair removes the other.
            if (QByteArray(devices[i].name) == name + " pointer")
                m_master = devices[i].deviceid;
            if (QByteArray(devices[i].name) == name + " XTEST keyboard")
                m_device = XOpenDevice(m_display, devices[i].deviceid);
        }
        XIFreeDeviceInfo(devices);
    }

    ~Keyboard()
    {
        if (!m_display)
            return;
        if (m_device)
            XCloseDevice(m_display, m_device);
        // A master device outlives the connection that added it, so it has to be removed while the
        // display is still open. XIFloating detaches its slaves, which leaves the two return ids
        // unused.
        if (m_master >= 0) {
            XIRemoveMasterInfo remove{XIRemoveMaster, m_master, XIFloating, 0, 0};
            XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&remove), 1);
        }
        XCloseDisplay(m_display);
    }

    bool isReady() const { return m_device != nullptr; }

    void tap(unsigned key)
    {
        // The last argument is a delay in milliseconds; CurrentTime is 0, so both events go out
        // without one.
        XTestFakeDeviceKeyEvent(m_display, m_device, key, True, nullptr, 0, CurrentTime);
        XTestFakeDeviceKeyEvent(m_display, m_device, key, False, nullptr, 0, CurrentTime);
        // Without the flush the two requests could stay in Xlib's buffer while the caller waits
        // for their effect.
        XFlush(m_display);
    }

private:
    Display *m_display = nullptr;
    XDevice *m_device = nullptr;
    int m_master = -1;
};

void injectedKeyToAction(benchmark::State &state)
{
    // Declared first, so the device exists before the controller starts listening and is removed
    // only after the controller is gone.
    Keyboard keyboard;
    CountingSession session;
    HotkeyController controller(session);
    controller.setMode(HotkeyMode::tap);
    controller.syncTap(true);
    if (!keyboard.isReady() || !controller.tapIsRunning()) {
        state.SkipWithError("no X display with XInput 2.2 and XTEST");
        return;
    }
    for (auto _ : state) {
        // The count carries over between iterations, so arrival means a change from this value:
        // with 3 starts before the tap, the loop ends at 4.
        const int before = session.starts;
        keyboard.tap(leftAlt);
        // Ten seconds bound the wait, so a lost key ends the benchmark with an error rather than
        // hanging it.
        QDeadlineTimer deadline(10000);
        while (session.starts == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (session.starts == before) {
            state.SkipWithError("the key never arrived");
            return;
        }
    }
}
// Real time, because part of the delay passes in the X server, which this process's CPU time would
// leave out.
BENCHMARK(injectedKeyToAction)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One iteration handles two events, a press and its release, so the reported time covers the pair.
void engineHandlesOneEvent(benchmark::State &state)
{
    HotkeyEngine engine(Hotkey::standard(), HotkeyMode::doubleTap);
    const InputEvent down = InputEvent::modifierDown(ModifierKey::leftOption, {ModifierKey::leftOption});
    const InputEvent up = InputEvent::modifierUp(ModifierKey::leftOption);
    // A made-up clock, so nothing waits: presses fall at 0, 1.0, 2.0 and releases at 0.05, 1.05,
    // 2.05, which keeps time rising from event to event.
    double time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.handle(down, time, SessionPhase::idle));
        benchmark::DoNotOptimize(engine.handle(up, time + 0.05, SessionPhase::idle));
        time += 1.0;
    }
}
BENCHMARK(engineHandlesOneEvent);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    // Has to exist before the benchmarks run, as they process its events while waiting for a key.
    QCoreApplication app(argc, argv);
    // One info line per action would drown the results.
    QLoggingCategory::setFilterRules(QStringLiteral("com.pardu.wendlow.hotkey.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
