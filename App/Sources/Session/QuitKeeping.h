#pragma once

#include "Session/Take.h"

#include <QString>

#include <chrono>

class HistoryRecords;
class ModelContext;

// What a quit does with a dictation it interrupts: it is kept in History as an interrupted
// record (its audio from its journal), or left in its journal for the next launch; one that
// cannot be kept at all is told at the next launch.
class QuitKeeping
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // The defaults key that carries a quit's loss to the next launch.
    static inline const QString lossKey = QStringLiteral("WendlowQuitLoss");

    QuitKeeping(ModelContext &context, HistoryRecords &records);

    // Keeps the take; the store waits for its file until `deadline` at most.
    void keep(Take &take, Deadline deadline);
    // Tells the user, once, that the dictation in progress at the last quit could not be kept.
    static void showLoss();
    // What is left until `deadline`, none when it passed.
    static int msUntil(Deadline deadline);

private:
    ModelContext &m_context;
    HistoryRecords &m_records;
};
