#pragma once

#include <QString>

#include <optional>

// One output stream of the sound server, with the process that plays it.
struct SinkInput
{
    std::optional<qint32> pid; // application.process.id
    QString binary;            // application.process.binary
    bool corked = false;
};
