/*
 * Picks the setup steps: a finished setup gets the permissions step alone, an unfinished one all
 * three, with the microphone step picked out when permissions are already granted.
 */
#include "SetupPlan.h"

std::optional<SetupPlan::Step> SetupPlan::stepFromRaw(int raw)
{
    // Numbers outside 1 to 3 give no step.
    switch (raw) {
    case 1:
        return Step::permissions;
    case 2:
        return Step::microphone;
    case 3:
        return Step::speechModel;
    default:
        return std::nullopt;
    }
}

SetupPlan SetupPlan::make(bool setupComplete, bool permissionsGranted)
{
    if (setupComplete)
        return SetupPlan({Step::permissions}, Step::permissions, false);
    // A first run keeps the permissions step, so Back leads there and the counter reads 3.
    return SetupPlan({Step::permissions, Step::microphone, Step::speechModel},
                     permissionsGranted ? Step::microphone : Step::permissions, true);
}

int SetupPlan::firstRaw() const
{
    // An empty plan falls back to permissions here and to the speech model in lastRaw().
    return m_steps.isEmpty() ? raw(Step::permissions) : raw(m_steps.first());
}

int SetupPlan::lastRaw() const
{
    return m_steps.isEmpty() ? raw(Step::speechModel) : raw(m_steps.last());
}
