#pragma once

#include "CaptureKit/Recording.h"
#include "Store/RecordingJournal.h"
#include "Utils/WriteFailure.h"

#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

// One dictation's audio, from its start until it ends: its journal, and the recording once the
// recorder handed it over.
struct Take
{
    // The id of the record the dictation leaves, the journal's.
    QUuid id = QUuid::createUuid();
    std::shared_ptr<RecordingJournal> journal; // none when it could not be made
    std::optional<WriteFailure> journalFailure; // why there is none
    std::shared_ptr<const Recording> recording;
    // It reached its last step: the quit keeps it no more.
    bool settled = false;

    // Its journal is no longer needed: the dictation left its record, or none.
    void endJournal()
    {
        if (const std::shared_ptr<RecordingJournal> ended = std::exchange(journal, nullptr))
            ended->discard();
    }
};

using TakePtr = std::shared_ptr<Take>;
