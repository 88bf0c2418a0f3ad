#pragma once

#include "DownloadError.h"
#include "SpeechError.h"

#include <QString>
#include <QStringList>

#include <optional>

// A failed model download, classified for the user, with its message. Serves the speech-model
// and the cleanup-model downloads.
class DownloadProblem
{
public:
    // fileNotInLibrary: the library answered, but with an HTTP error instead of the file (not
    // found, refused, a failure of its own), so the network is not to blame. refusedCopies:
    // copies placed by hand failed their checks and were removed; copies() names them.
    // connectionBroke: the library was sending a file when the connection closed. wrongFile: the
    // library sent a file other than the pinned one (another size or another hash).
    enum Kind {
        notEnoughSpace,
        noInternet,
        libraryUnreachable,
        fileNotInLibrary,
        diskFull,
        unknown,
        refusedCopies,
        connectionBroke,
        wrongFile,
    };

    static constexpr qint64 speechModelSpace = 1000000000;
    static constexpr qint64 cleanupSpace = 3500000000;

    // Classifies what a download failed with.
    explicit DownloadProblem(const DownloadError &error);
    // A failed preparation of a speech model: what its download failed with, else unknown.
    explicit DownloadProblem(const SpeechFailure &failure);

    static DownloadProblem make(Kind kind) { return DownloadProblem(kind, 0, 0); }
    static DownloadProblem makeNotEnoughSpace(qint64 needed, qint64 available)
    {
        return DownloadProblem(notEnoughSpace, needed, available);
    }
    static DownloadProblem makeRefusedCopies(const QStringList &copies)
    {
        DownloadProblem problem(refusedCopies, 0, 0);
        problem.m_copies = copies;
        return problem;
    }

    Kind kind() const { return m_kind; }
    qint64 needed() const { return m_needed; }
    qint64 available() const { return m_available; }
    const QStringList &copies() const { return m_copies; }

    // The message; `button` is the title of the button it points to ("Download", "Try Again").
    QString message(const QString &button) const;
    // A short description for the log.
    QString description() const;

    // Free bytes on the volume that holds `path` (or, when it does not exist yet, its nearest
    // existing parent); none when that cannot be measured.
    static std::optional<qint64> availableSpace(const QString &path);
    static std::optional<DownloadProblem> spaceCheck(qint64 needed, std::optional<qint64> available);

    friend bool operator==(const DownloadProblem &a, const DownloadProblem &b)
    {
        return a.m_kind == b.m_kind
            && (a.m_kind != notEnoughSpace || (a.m_needed == b.m_needed && a.m_available == b.m_available))
            && a.m_copies == b.m_copies;
    }

private:
    DownloadProblem(Kind kind, qint64 needed, qint64 available)
        : m_kind(kind), m_needed(needed), m_available(available)
    {
    }
    static DownloadProblem classified(const DownloadError &error);

    Kind m_kind = unknown;
    qint64 m_needed = 0;
    qint64 m_available = 0;
    QStringList m_copies;
};
