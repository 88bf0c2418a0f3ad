#pragma once

#include "Services/Permissions.h"
#include "TextKit/SetupPlan.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class SpeechModelDownloads;
class OnboardingBrandHeader;
class SetupButtons;

// The setup window's content: the header with the step counter, the step on screen over the
// Tiko backdrop, and Back and the next button. It keeps the number of the step on screen and
// decides when the next button is enabled, following Permissions and the session. Every step
// is made afresh each time it comes on screen. The window's least height is what the step's
// wrapped texts need at the window's width, as far as the screen allows; the microphone list
// takes whatever height the window has beyond that.
class SetupView : public QWidget
{
    Q_OBJECT

public:
    SetupView(Permissions &permissions, SpeechModelDownloads &downloads, SetupPlan plan, std::function<void()> finish,
              QWidget *parent = nullptr);

    const SetupPlan &plan() const { return m_plan; }
    int step() const { return m_step; }
    QWidget *currentStep() const { return m_current; }
    OnboardingBrandHeader *header() const { return m_header; }
    SetupButtons *buttons() const { return m_buttons; }

    static QString title(const SetupPlan &plan);
    static int totalSteps(const SetupPlan &plan);
    static bool showBack(const SetupPlan &plan, int step);
    static QString nextTitle(const SetupPlan &plan, int step);
    // permissionsGranted: the microphone granted and accessibility on; downloadRunning: a
    // first-run download or preparation runs; installed: the chosen model is on disk.
    static bool canContinue(int step, bool permissionsGranted, bool downloadRunning, bool installed);

    QSize sizeHint() const override { return {720, 640}; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void goBack();
    void goNext();
    void showStep(int step);
    void refreshButtons();
    void fitWindow();
    void scheduleFit();

    Permissions &m_permissions;
    SpeechModelDownloads &m_downloads;
    SetupPlan m_plan;
    std::function<void()> m_finish;
    int m_step;
    OnboardingBrandHeader *m_header = nullptr;
    QWidget *m_stepArea;
    QWidget *m_current = nullptr;
    SetupButtons *m_buttons;
    QPointer<QWidget> m_watched;
    bool m_fitPending = false;
};
