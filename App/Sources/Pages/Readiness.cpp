/*
 * Works out which setup problems to show and what button each one gets. currentInputs collects the
 * permissions' reading, stored flags, repair dates and the time into one struct, and make turns
 * that struct into an ordered list, with one builder function for each kind of problem. The
 * builders pick texts and steps but run nothing. A problem's button depends on whether a settings
 * program exists and, for accessibility, on how far asking and repairing have come.
 */
#include "Pages/Readiness.h"

#include "InsertKit/AccessibilityReset.h"
#include "Services/AccessibilityRepair.h"
#include "Services/DesktopSettings.h"
#include "Services/Permissions.h"
#include "Services/WaylandSession.h"
#include "Store/Defaults.h"
#include "Utils/Clock.h"

Readiness Readiness::make(const Inputs &inputs)
{
    Readiness readiness;
    if (!inputs.hasReading)
        return readiness;
    if (!inputs.soundServerAnswers)
        readiness.problems << microphoneProblem(inputs.hasSettingsProgram);
    // The two cases exclude each other and share the id "ax", so the list never holds that id
    // twice. Without X11 input the state of the bus is not looked at.
    if (!inputs.x11Input)
        readiness.problems << noX11Problem();
    else if (!inputs.busEnabled)
        readiness.problems << accessibilityProblem(inputs.promptShown, inputs.resetAt, inputs.failedAt, inputs.now,
                                                   inputs.hasSettingsProgram);
    // Left out when X11 input is missing, because noX11Problem already covers that: with wayland
    // true and x11Input false, only the "ax" problem is added here.
    if (inputs.wayland && inputs.x11Input)
        readiness.problems << waylandProblem();
    return readiness;
}

Readiness::Inputs Readiness::currentInputs(const Permissions &permissions)
{
    Inputs inputs;
    inputs.hasReading = permissions.hasReading();
    // Any state other than granted is reported as a sound server that does not answer.
    inputs.soundServerAnswers = permissions.microphone() == Permissions::Microphone::granted;
    inputs.x11Input = permissions.x11Input();
    inputs.busEnabled = permissions.accessibility();
    // A flag that was never stored counts as not shown.
    inputs.promptShown = Defaults::shared().boolValue(Permissions::promptShownKey).value_or(false);
    inputs.resetAt = AccessibilityRepair::resetAt();
    inputs.failedAt = AccessibilityRepair::failedAt();
    inputs.now = Clock::now();
    // Only the accessibility page is looked up, but the result also decides whether the microphone
    // problem gets its button.
    inputs.hasSettingsProgram = DesktopSettings::command(DesktopSettings::Page::accessibility).has_value();
    inputs.wayland = WaylandSession::detected();
    return inputs;
}

Readiness Readiness::current(const Permissions &permissions)
{
    return make(currentInputs(permissions));
}

Readiness::Problem Readiness::microphoneProblem(bool hasSettingsProgram)
{
    Problem problem;
    problem.id = QStringLiteral("mic");
    problem.title = microphoneTitle();
    problem.explanation = microphoneExplanation();
    // Otherwise the title stays empty and the action stays Step::none, which means no button.
    if (hasSettingsProgram) {
        problem.actionTitle = openSettingsTitle();
        problem.action = Step::openSoundSettings;
    }
    return problem;
}

Readiness::Problem Readiness::accessibilityProblem(bool promptShown, const std::optional<QDateTime> &resetAt,
                                                   const std::optional<QDateTime> &failedAt, const QDateTime &now,
                                                   bool hasSettingsProgram)
{
    Problem problem;
    problem.id = QStringLiteral("ax");
    problem.title = accessibilityTitle();
    const auto openSettings = [&] {
        if (!hasSettingsProgram)
            return;
        problem.actionTitle = openSettingsTitle();
        problem.action = Step::openAccessibilitySettings;
    };
    // The time is passed in, not read here, so the stage follows from the inputs alone.
    switch (AccessibilityReset::stage(promptShown, resetAt, failedAt, now)) {
    case AccessibilityReset::Stage::askFirst:
    case AccessibilityReset::Stage::offerFix:
        problem.explanation = accessibilityExplanation();
        // Both stages share this branch, and the prompt flag decides. Before the prompt, the user
        // gets the longer explanation and Allow; afterwards, the settings button, if there is a
        // program for it, and the repair as a second offer.
        if (promptShown) {
            openSettings();
            problem.fix = Fix{fixNote(), fixTitle(), Step::repairAccessibility};
        } else {
            problem.explanation += QLatin1Char(' ') + Permissions::allowEffectText();
            problem.actionTitle = allowTitle();
            problem.action = Step::requestAccessibility;
        }
        break;
    case AccessibilityReset::Stage::afterReset:
        // No fix is set here or after a failed reset, so the repair is not offered again in those
        // stages.
        problem.explanation = afterResetExplanation();
        openSettings();
        break;
    case AccessibilityReset::Stage::resetFailed:
        problem.explanation = AccessibilityReset::manualSteps();
        openSettings();
        break;
    }
    return problem;
}

Readiness::Problem Readiness::noX11Problem()
{
    Problem problem;
    // The same id and title as accessibilityProblem, but no action: no step here can change the
    // session type.
    problem.id = QStringLiteral("ax");
    problem.title = accessibilityTitle();
    problem.explanation = noX11Explanation();
    return problem;
}

Readiness::Problem Readiness::waylandProblem()
{
    Problem problem;
    problem.id = QStringLiteral("wayland");
    problem.title = WaylandSession::title();
    problem.explanation = WaylandSession::explanation();
    return problem;
}

QString Readiness::cardTitle()
{
    return QStringLiteral("Finish setting up");
}

QString Readiness::microphoneTitle()
{
    return QStringLiteral("Microphone access");
}

QString Readiness::microphoneExplanation()
{
    return QStringLiteral("Wendlow can’t reach your sound server, so it can’t hear a microphone. Check your "
                          "sound settings, then come back.");
}

QString Readiness::accessibilityTitle()
{
    return QStringLiteral("Accessibility access");
}

// Must stay complete sentences: before the prompt, another text is added after a space.
QString Readiness::accessibilityExplanation()
{
    return QStringLiteral("Lets Wendlow type into other apps. Without it your text is copied and you press "
                          "Ctrl+V yourself.");
}

// The card goes away because make leaves the problem out once a later reading finds the bus
// enabled.
QString Readiness::afterResetExplanation()
{
    return QStringLiteral("Wendlow switched your desktop’s accessibility support back on. This card goes away "
                          "by itself when it works. If it stays, log out and back in.");
}

QString Readiness::noX11Explanation()
{
    return QStringLiteral("Typing into other apps needs an X11 session, and this one isn’t. Your text is copied "
                          "and you press Ctrl+V yourself. To change that, log out and choose an X11 session.");
}

QString Readiness::allowTitle()
{
    return QStringLiteral("Allow");
}

// Used for both sound and accessibility settings, so the wording names neither.
QString Readiness::openSettingsTitle()
{
    return QStringLiteral("Open your desktop’s Settings");
}

// Shown only together with fixTitle, as the note of the repair offer once the prompt has been
// shown.
QString Readiness::fixNote()
{
    return QStringLiteral("Already allowed, but Wendlow still says it’s off?");
}

QString Readiness::fixTitle()
{
    return QStringLiteral("Fix Accessibility Permission");
}
