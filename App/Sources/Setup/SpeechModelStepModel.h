#pragma once

#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/SpeechModel.h"
#include "SpeechKit/Transcriber.h"

#include <QObject>
#include <QString>

#include <optional>

class SpeechModelDownloads;

// What the speech model step shows, read from the dictation session on every change of it:
// the first-run download's stage, problem and cancel mark, the time left, whether the chosen
// model is on disk, and a Settings download that runs meanwhile, which the step follows to its
// end. The texts are functions of these values.
class SpeechModelStepModel : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        std::optional<Transcriber::DownloadStage> stage;
        std::optional<DownloadProblem> problem;
        bool cancelled = false;
        QString timeLeft;
        bool installed = false;
        // A download started from Settings, and how far it is.
        std::optional<SpeechModel> otherDownload;
        double otherProgress = 0;

        friend bool operator==(const State &, const State &) = default;
    };

    // The model row's status, the first that applies.
    enum class Status { installed, following, tryAgain, download, notInstalled, preparing, downloading };

    explicit SpeechModelStepModel(SpeechModelDownloads &downloads, QObject *parent = nullptr);

    const State &state() const { return m_state; }

    // The first-run download starts by itself only when nothing has happened to it yet.
    static bool shouldStart(const State &state);
    static Status status(const State &state);
    // The stage the progress row shows, for the first-run download or the one it follows.
    static std::optional<Transcriber::DownloadStage> progressStage(const State &state);
    static bool canCancel(const State &state) { return !state.otherDownload && state.stage.has_value(); }

    static QString statusText(const State &state);
    static QString progressText(double fraction, const QString &timeLeft);
    // The orange problem or the cancel note under the row; none otherwise.
    static std::optional<QString> message(const State &state);
    static bool messageIsProblem(const State &state);
    // The library could not be reached: the message also names the ways without it (a mirror,
    // files copied by hand), and the step offers the Help guide's section on them.
    static bool offersOtherWays(const State &state);
    static QString otherWaysText();
    static QString otherWaysButtonTitle();
    static QString otherWaysAnchor();

    static int percent(double fraction);
    static QString title();
    static QString subtitle();
    static QString modelName();
    static QString modelDetail();
    static QString preparingText();
    static QString cancelledText();
    static QString buttonTitle(Status status);
    static QStringList notes();

Q_SIGNALS:
    void changed();
    // A download from Settings that the step was following has ended.
    void otherDownloadEnded();

private:
    void read();

    SpeechModelDownloads &m_downloads;
    State m_state;
};
