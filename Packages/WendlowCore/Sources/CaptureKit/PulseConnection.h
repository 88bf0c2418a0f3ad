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
    // Waits until `done` holds or the time has run out; returns `done()`. Never on the loop thread.
    bool wait(const std::function<bool()> &done, int timeoutMs);
    // Waits for an operation to finish (cancelling it on timeout) and releases it.
    bool finish(pa_operation *operation, int timeoutMs);
    // Wakes every waiter; for use in callbacks.
    void signal();
    pa_threaded_mainloop *mainloop() const { return m_loop; }

    static constexpr int timeoutMs = 2000;

private:
    void dropContext();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
