#pragma once

#include "DownloadError.h"

#include <QException>

#include <optional>
#include <string>

// The transcriber's own failures. They carry no user text; the callers word their messages.
enum class SpeechError { modelNotDownloaded, downloadFailed, transcriptionFailed };

// How a SpeechError travels through a QFuture: result() and waitForFinished() rethrow it.
// A failed download also keeps what the download failed with, so that the caller can tell the
// user why (DownloadProblem); any other failure may keep what went wrong, for the log.
class SpeechFailure : public QException
{
public:
    explicit SpeechFailure(SpeechError error, std::optional<DownloadError> cause = std::nullopt)
        : m_error(error), m_cause(std::move(cause)), m_what(name(error))
    {
    }
    SpeechFailure(SpeechError error, const std::string &detail)
        : m_error(error), m_what(std::string(name(error)) + " (" + detail + ")")
    {
    }

    SpeechError error() const { return m_error; }
    const std::optional<DownloadError> &cause() const { return m_cause; }

    void raise() const override { throw *this; }
    SpeechFailure *clone() const override { return new SpeechFailure(*this); }
    // The error's name, with what went wrong when that is known: "transcriptionFailed (no stream)".
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    static const char *name(SpeechError error);

    SpeechError m_error;
    std::optional<DownloadError> m_cause;
    std::string m_what;
};

// A failure inside the speech engine (a model it cannot load, a recognition that throws), with
// the engine's own description for the log.
class EngineFailure : public QException
{
public:
    explicit EngineFailure(std::string detail) : m_detail(std::move(detail)) {}

    void raise() const override { throw *this; }
    EngineFailure *clone() const override { return new EngineFailure(*this); }
    const char *what() const noexcept override { return m_detail.c_str(); }

private:
    std::string m_detail;
};
