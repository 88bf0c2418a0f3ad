#pragma once

#include <QHashFunctions>
#include <QString>

// An input device: `id` is the sound server's source name, `name` its description.
struct Microphone
{
    QString id;
    QString name;

    friend bool operator==(const Microphone &, const Microphone &) = default;
};

inline size_t qHash(const Microphone &microphone, size_t seed = 0)
{
    return qHashMulti(seed, microphone.id, microphone.name);
}
