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

private:
    void feed(int fd);

    QTemporaryDir m_dir;
    QString m_name;
    QString m_module;
    std::atomic_bool m_stop{false};
    std::thread m_writer;
};
