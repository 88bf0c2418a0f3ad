#pragma once

#include <functional>
#include <memory>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// One connection to the PulseAudio server (PipeWire serves the same protocol), run by its own
// threaded main loop. Every call below is made with the lock held (Locker); callbacks of the
// loop run on the loop's thread, also with the lock held. A connection that fails is replaced
// at the next use, so a restarted server is picked up again.
class PulseConnection
{
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // The connection shared by the device list, the recorder and the sounding-process query.
    static std::shared_ptr<PulseConnection> shared();

    class Locker
    {
    public:
        explicit Locker(PulseConnection &connection);
        ~Locker();
        Locker(const Locker &) = delete;
        Locker &operator=(const Locker &) = delete;

    private:
        PulseConnection &m_connection;
    };

    // The ready context, connecting first when needed; nullptr when the server does not answer
    // within the time.
    pa_context *context(int timeoutMs);
    // The context when it is ready, else nullptr; never waits. A connection is begun when none
    // is under way, so a later call finds it ready once the server has answered.
    pa_context *readyContext();
    // Gives up the connection to a server that does not answer: its streams end here at once,
    // and the server lets go of them when it reads again. The next use connects anew.
    void reset() { dropContext(); }
    // Waits until `done` holds or the time has run out; returns `done()`. Never on the loop thread.
    bool wait(const std::function<bool()> &done, int timeoutMs);
    // Waits for an operation to finish (cancelling it on timeout) and releases it.
    bool finish(pa_operation *operation, int timeoutMs);
    // Wakes every waiter; for use in callbacks.
    void signal();
    pa_threaded_mainloop *mainloop() const { return m_loop; }

    static constexpr int timeoutMs = 2000;

private:
    // Begins connecting when there is no usable context; false when that cannot even start.
    bool beginConnecting();
    void dropContext();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
