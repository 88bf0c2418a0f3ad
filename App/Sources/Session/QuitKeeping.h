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
    // The defaults key that carries to the next launch a dictation the disk stopped taking while
    // it was recorded, of which the quit kept what reached the disk: "<record id> <cause>".
    static inline const QString cutKey = QStringLiteral("WendlowQuitCut");

    QuitKeeping(ModelContext &context, HistoryRecords &records);

    // Keeps the take; the store waits for its file until `deadline` at most.
    void keep(Take &take, Deadline deadline);
    // At launch, once the journals earlier runs left are records of `context`: tells the user
    // what the last quit could not keep, and of a dictation the disk cut short how much is kept.
    // Each stays due until its notice has been seen.
    static void showLoss(ModelContext &context);
    // What is left until `deadline`, none when it passed.
    static int msUntil(Deadline deadline);

private:
    // Stores the take's whole recording; false (with `failure` set) when it could not be.
    bool storeRecording(Take &take, std::optional<WriteFailure> &failure);
    // Keeps what reached the disk of a journal the disk stopped taking.
    void keepPart(RecordingJournal &journal, WriteFailure cause);

    ModelContext &m_context;
    HistoryRecords &m_records;
};
