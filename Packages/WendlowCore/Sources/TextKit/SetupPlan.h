#pragma once

#include <QList>

#include <optional>

// What the setup window walks the user through: its steps, the step it opens on, and whether
// finishing completes a first run (and leads to the ready window) or only closes the window.
// A pure rule of two facts, read by the caller: no state, no window.
class SetupPlan
{
public:
    // The raw values are the window's step numbers and the header's counter.
    enum class Step { permissions = 1, microphone = 2, speechModel = 3 };

    static std::optional<Step> stepFromRaw(int raw);
    static int raw(Step step) { return int(step); }

    // setupComplete: the stored "setupComplete"; permissionsGranted: the microphone is granted
    // and accessibility is on.
    static SetupPlan make(bool setupComplete, bool permissionsGranted);

    SetupPlan(QList<Step> steps, Step firstStep, bool endsWithReady)
        : m_steps(std::move(steps)), m_firstStep(firstStep), m_endsWithReady(endsWithReady)
    {
    }

    const QList<Step> &steps() const { return m_steps; }
    Step firstStep() const { return m_firstStep; }
    bool endsWithReady() const { return m_endsWithReady; }
    // Exactly the one permissions step (the visit after a permission went missing).
    bool isPermissionsOnly() const { return m_steps == QList<Step>{Step::permissions}; }

    // The raw values of the first and last steps; 1 and 3 for an empty list.
    int firstRaw() const;
    int lastRaw() const;

    friend bool operator==(const SetupPlan &, const SetupPlan &) = default;

private:
    QList<Step> m_steps;
    Step m_firstStep;
    bool m_endsWithReady;
};
