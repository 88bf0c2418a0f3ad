#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Permissions;

// What still keeps dictation from working fully, each problem with its explanation and the
// button that fixes it: the microphone (the sound server must answer) and accessibility (an
// X11 session, and the accessibility bus switched on). Built afresh at every check from the
// permissions' last reading, never by asking the system, so it is cheap on the main thread.
// Buttons carry a step instead of a function: the Home page runs it.
class Readiness
{
public:
    enum class Step { none, requestAccessibility, openSoundSettings, openAccessibilitySettings, repairAccessibility };

    struct Fix
    {
        QString note;
        QString title;
        Step action = Step::none;

        bool operator==(const Fix &) const = default;
    };

    struct Problem
    {
        QString id; // "mic", "ax" or "wayland"
        QString title;
        QString explanation;
        // Empty with Step::none: nothing on this desktop can do it, so no button is shown.
        QString actionTitle;
        Step action = Step::none;
        std::optional<Fix> fix;

        bool operator==(const Problem &) const = default;
    };

    // Everything a check reads.
    struct Inputs
    {
        bool hasReading = true;
        bool soundServerAnswers = true;
        bool x11Input = true;
        bool busEnabled = true;
        bool promptShown = false;
        std::optional<QDateTime> resetAt;
        std::optional<QDateTime> failedAt;
        QDateTime now;
        // A desktop settings program is installed (DesktopSettings can open a page).
        bool hasSettingsProgram = true;
        // A Wayland session: the hotkey and typing reach X11 programs only.
        bool wayland = false;
    };

    QList<Problem> problems;

    bool operator==(const Readiness &) const = default;

    // Microphone first, then accessibility, then a Wayland session's limit. Before the first
    // reading nothing is known, so nothing is reported.
    static Readiness make(const Inputs &inputs);
    // The inputs of this moment: the permissions' reading, the prompt flag, the repair dates,
    // the clock and the settings program.
    static Readiness current(const Permissions &permissions);
    static Inputs currentInputs(const Permissions &permissions);

    static Problem microphoneProblem(bool hasSettingsProgram);
    static Problem accessibilityProblem(bool promptShown, const std::optional<QDateTime> &resetAt,
                                        const std::optional<QDateTime> &failedAt, const QDateTime &now,
                                        bool hasSettingsProgram);
    static Problem noX11Problem();
    static Problem waylandProblem();

    static QString cardTitle();
    static QString microphoneTitle();
    static QString microphoneExplanation();
    static QString accessibilityTitle();
    static QString accessibilityExplanation();
    static QString afterResetExplanation();
    static QString noX11Explanation();
    static QString allowTitle();
    static QString openSettingsTitle();
    static QString fixNote();
    static QString fixTitle();
};
