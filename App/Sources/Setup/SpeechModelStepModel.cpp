/*
 * Turns the session's download state into what the setup step shows. read() copies that state into
 * one snapshot whenever the downloads report a change, and tells listeners only if the snapshot
 * differs. The functions that take a State work from it alone, so status, progress and message all
 * answer for the same moment. Among them a download from Settings hides an earlier failure or
 * cancel, and a failure comes before a cancel.
 */
#include "Setup/SpeechModelStepModel.h"

#include "Session/SpeechModelDownloads.h"

#include <cmath>

SpeechModelStepModel::SpeechModelStepModel(SpeechModelDownloads &downloads, QObject *parent)
    : QObject(parent), m_downloads(downloads)
{
    connect(&m_downloads, &SpeechModelDownloads::changed, this, &SpeechModelStepModel::read);
    // No listener can be connected yet, so the owner has to read state() itself for the first
    // picture.
    read();
}

void SpeechModelStepModel::read()
{
    State state;
    state.stage = m_downloads.modelStage();
    state.problem = m_downloads.modelDownloadProblem();
    state.cancelled = m_downloads.modelDownloadCancelled();
    state.timeLeft = m_downloads.modelTimeLeft();
    state.installed = m_downloads.isDownloaded(SpeechModel::chosen());
    state.otherDownload = m_downloads.downloadingModel();
    state.otherProgress = m_downloads.modelProgress();
    if (state == m_state)
        return;
    // Worked out before m_state is overwritten. Going from one model straight to another is no
    // end; going from a model to none is.
    const bool otherEnded = m_state.otherDownload && !state.otherDownload;
    m_state = state;
    // m_state is already new here, since slots read state(). The end is told second, so they are
    // up to date before a start is decided.
    Q_EMIT changed();
    if (otherEnded)
        Q_EMIT otherDownloadEnded();
}

bool SpeechModelStepModel::shouldStart(const State &state)
{
    return !state.installed && !state.stage && !state.problem && !state.cancelled && !state.otherDownload;
}

SpeechModelStepModel::Status SpeechModelStepModel::status(const State &state)
{
    // An empty otherDownload also differs from the chosen model and passes. With the model
    // installed, a Settings download of another model leaves “Installed” standing, while one of
    // the chosen model falls through to following.
    if (state.installed && !state.stage && state.otherDownload != std::optional(SpeechModel::chosen()))
        return Status::installed;
    if (state.otherDownload)
        return Status::following;
    if (state.problem)
        return Status::tryAgain;
    if (state.cancelled)
        return Status::download;
    if (!state.stage)
        return Status::notInstalled;
    // The check above guarantees a stage here, and statusText() relies on that when it reads the
    // stage for downloading.
    return state.stage->kind == Transcriber::DownloadStage::preparing ? Status::preparing : Status::downloading;
}

std::optional<Transcriber::DownloadStage> SpeechModelStepModel::progressStage(const State &state)
{
    if (state.otherDownload) {
        // A Settings download of the chosen model shows its own progress; that of another model
        // only keeps the step waiting.
        if (*state.otherDownload != SpeechModel::chosen())
            return std::nullopt;
        // At 1 the transfer is over and what is left is preparation; 0.4 is still downloading.
        return state.otherProgress >= 1 ? Transcriber::DownloadStage::preparingStage()
                                        : Transcriber::DownloadStage::downloadingAt(state.otherProgress);
    }
    return state.stage;
}

int SpeechModelStepModel::percent(double fraction)
{
    // Cut off, not rounded, so that 100 does not show early: 0.999 gives 99, and 1.2 is held to
    // 100.
    return int(std::trunc(qBound(0.0, fraction, 1.0) * 100));
}

QString SpeechModelStepModel::statusText(const State &state)
{
    switch (status(state)) {
    case Status::installed:
        return QStringLiteral("Installed");
    case Status::notInstalled:
        return QStringLiteral("Not installed yet");
    case Status::tryAgain:
    case Status::download:
        return buttonTitle(status(state));
    case Status::following: {
        const auto stage = progressStage(state);
        // Following without a stage means that Settings is downloading another model.
        if (!stage)
            return QStringLiteral("Waiting for the download in Settings…");
        if (stage->kind == Transcriber::DownloadStage::preparing)
            return QStringLiteral("Getting the model ready…");
        return QStringLiteral("Downloading… %1%").arg(percent(stage->fraction));
    }
    case Status::preparing:
        return QStringLiteral("Getting the model ready…");
    case Status::downloading:
        return QStringLiteral("Downloading… %1%").arg(percent(state.stage->fraction));
    }
    return {};
}

QString SpeechModelStepModel::progressText(double fraction, const QString &timeLeft)
{
    return QStringLiteral("%1% · %2").arg(percent(fraction)).arg(timeLeft);
}

std::optional<QString> SpeechModelStepModel::message(const State &state)
{
    // A failure or cancel still in the state shows again once the Settings download is over.
    if (state.otherDownload)
        return std::nullopt;
    if (state.problem) {
        const QString problem = state.problem->message(buttonTitle(Status::tryAgain));
        return offersOtherWays(state) ? problem + QLatin1Char(' ') + otherWaysText() : problem;
    }
    // With the model installed and no stage running, the card says “Installed” and has no Download
    // button for this text to name.
    if (state.cancelled && !state.installed)
        return cancelledText();
    return std::nullopt;
}

bool SpeechModelStepModel::messageIsProblem(const State &state)
{
    return !state.otherDownload && state.problem.has_value();
}

bool SpeechModelStepModel::offersOtherWays(const State &state)
{
    // This check also makes sure that problem holds a value before its kind is read.
    if (!messageIsProblem(state))
        return false;
    const DownloadProblem::Kind kind = state.problem->kind();
    return kind == DownloadProblem::noInternet || kind == DownloadProblem::libraryUnreachable;
}

QString SpeechModelStepModel::otherWaysText()
{
    return QStringLiteral("You can also copy the model’s files in by hand or take them from a mirror; Help says how.");
}

QString SpeechModelStepModel::otherWaysButtonTitle()
{
    return QStringLiteral("Open Help");
}

QString SpeechModelStepModel::otherWaysAnchor()
{
    return QStringLiteral("offline-model-files");
}

QString SpeechModelStepModel::title()
{
    return QStringLiteral("Download the speech model");
}

QString SpeechModelStepModel::subtitle()
{
    return QStringLiteral("Wendlow downloads NVIDIA Parakeet V3 (about %1) once. After that, dictation works "
                          "fully offline.")
        .arg(SpeechModel(SpeechModel::parakeetV3).sizeDescription());
}

QString SpeechModelStepModel::modelName()
{
    return QStringLiteral("Parakeet V3");
}

QString SpeechModelStepModel::modelDetail()
{
    return QStringLiteral("Speech recognition, about %1").arg(SpeechModel(SpeechModel::parakeetV3).sizeDescription());
}

QString SpeechModelStepModel::preparingText()
{
    return QStringLiteral("Your computer is preparing the model. This can take a few minutes.");
}

QString SpeechModelStepModel::cancelledText()
{
    // The word Download has to match what buttonTitle() gives for Status::download.
    return QStringLiteral("Download canceled. Click Download to start it again.");
}

QString SpeechModelStepModel::buttonTitle(Status status)
{
    // Statuses without a button also get “Download”, as SpeechModelStep sets the title even while
    // the button is hidden.
    return status == Status::tryAgain ? QStringLiteral("Try Again") : QStringLiteral("Download");
}

QStringList SpeechModelStepModel::notes()
{
    // SpeechModelStep makes one label of each, in this order, and hands the text with its ** marks
    // to Emphasis. The last note describes what SetupWindow::finishSetup() does, so the two have
    // to change together.
    return {
        QStringLiteral("Your dictated text is kept in History on this computer, so you can copy it again later. "
                       "You can turn that off in **Settings > Keep history**."),
        QStringLiteral("**AI cleanup** is a free, optional download for more polished text: a small AI writing "
                       "model (about 2.3 GB) that runs on your computer. Wendlow works well without it. Add it any "
                       "time in Settings."),
        QStringLiteral("When you click Finish Setup, Wendlow also opens at login, so your hotkey is ready after a "
                       "restart. You can turn that off in **Settings > Open at login**."),
    };
}
