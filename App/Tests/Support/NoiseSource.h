#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

// A microphone on the test desktop's sound server that hears noise: a pipe source the test
// loads with pactl and feeds with 16 kHz mono float noise from a thread of its own. The
// source is unloaded again when this goes.
class NoiseSource
{
public:
    NoiseSource();
    ~NoiseSource();

    bool start();
    // The source name, the microphone id the recorder is given.
    QString name() const { return m_name; }
    // Seconds of noise handed to the sound server so far: a test that lets a microphone hear
    // noise for a while waits on this, not on the clock.
    double secondsFed() const { return double(m_samplesFed.load()) / 16000.0; }

private:
    void feed(int fd);

    QTemporaryDir m_dir;
    QString m_name;
    QString m_module;
    std::atomic_bool m_stop{false};
    std::atomic<qint64> m_samplesFed{0};
    std::thread m_writer;
};
