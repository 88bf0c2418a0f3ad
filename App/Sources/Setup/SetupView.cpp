#include "Setup/SetupView.h"

#include "Session/SpeechModelDownloads.h"
#include "Setup/GrowingScrollArea.h"
#include "Setup/MicrophoneStep.h"
#include "Setup/OnboardingBrandHeader.h"
#include "Setup/OnboardingTikoBackground.h"
#include "Setup/PermissionsStep.h"
#include "Setup/ReturnKey.h"
#include "Setup/SetupButtons.h"
#include "Setup/SpeechModelStep.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int columnWidth = 560;

} // namespace

SetupView::SetupView(Permissions &permissions, SpeechModelDownloads &downloads, SetupPlan plan, std::function<void()> finish,
                     QWidget *parent)
    : QWidget(parent), m_permissions(permissions), m_downloads(downloads), m_plan(std::move(plan)),
      m_finish(std::move(finish)), m_step(SetupPlan::raw(m_plan.firstStep()))
{
    setMinimumWidth(620);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *background = new OnboardingTikoBackground(this);
    layout->addWidget(background, 1);
    auto *inset = new QVBoxLayout(background);
    inset->setContentsMargins(40, 0, 40, 0);
    inset->setSpacing(0);
    inset->addStretch(1);
    inset->addSpacing(24);
    // Centred columns of at most 560 points. Stretches rather than an alignment, so that the
    // wrapped texts of the steps get their height for the width they really have.
    const auto centred = [inset](QWidget *column) {
        column->setMaximumWidth(columnWidth);
        auto *row = new QHBoxLayout;
        row->addStretch(0);
        row->addWidget(column, 1);
        row->addStretch(0);
        inset->addLayout(row);
    };
    m_stepArea = new QWidget(background);
    auto *stepLayout = new QVBoxLayout(m_stepArea);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    centred(m_stepArea);
    inset->addSpacing(24);
    m_buttons = new SetupButtons(background);
    centred(m_buttons);
    inset->addSpacing(24);
    inset->addStretch(1);

    connect(m_buttons, &SetupButtons::back, this, &SetupView::goBack);
    connect(m_buttons, &SetupButtons::next, this, &SetupView::goNext);
    connect(&m_permissions, &Permissions::changed, this, &SetupView::refreshButtons);
    connect(&m_downloads, &SpeechModelDownloads::changed, this, &SetupView::refreshButtons);
    ReturnKey::bind(this, m_buttons->nextButton());
    showStep(m_step);
}

void SetupView::goBack()
{
    showStep(m_step - 1);
}

void SetupView::goNext()
{
    if (m_step >= m_plan.lastRaw()) {
        if (m_finish)
            m_finish();
        return;
    }
    showStep(m_step + 1);
}

void SetupView::showStep(int step)
{
    m_step = step;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // The old header and step may be the ones handling the key or click that got here.
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = new OnboardingBrandHeader(title(m_plan), m_step, totalSteps(m_plan), this);
    layout->insertWidget(0, m_header);

    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    switch (SetupPlan::stepFromRaw(m_step).value_or(SetupPlan::Step::speechModel)) {
    case SetupPlan::Step::permissions:
        m_current = new PermissionsStep(m_permissions, m_stepArea);
        break;
    case SetupPlan::Step::microphone:
        m_current = new MicrophoneStep(m_stepArea);
        break;
    case SetupPlan::Step::speechModel:
        m_current = new SpeechModelStep(m_downloads, m_stepArea);
        break;
    }
    m_stepArea->layout()->addWidget(m_current);
    m_current->show();
    refreshButtons();
    scheduleFit();
}

void SetupView::fitWindow()
{
    m_fitPending = false;
    // The window's least height is what the step's texts need, wrapped at the window's width
    // (more lines with larger fonts or a narrower window), as far as the screen allows: it
    // grows with a longer text and follows every change of width, so nothing is cut off.
    QWidget *top = window();
    if (!top->isWindow() || !top->isVisible() || !top->layout())
        return;
    int least = top->heightForWidth(top->width());
    // The microphone list takes the room the window has: the window's least height holds it
    // at its least, and what the window has beyond what the step needs goes to it.
    if (auto *microphones = qobject_cast<MicrophoneStep *>(m_current)) {
        GrowingScrollArea *list = microphones->list();
        const int shown = list->heightForWidth(list->width());
        list->setRoom(shown + top->height() - least);
        least += list->leastHeight(list->width()) - shown;
    }
    if (const QScreen *screen = top->screen())
        least = qMin(least, screen->availableGeometry().height() - 40);
    const QSize minimum(minimumWidth(), qMax(least, 0));
    if (minimum != top->minimumSize())
        top->setMinimumSize(minimum);
}

void SetupView::scheduleFit()
{
    if (std::exchange(m_fitPending, true))
        return;
    QTimer::singleShot(0, this, &SetupView::fitWindow);
}

void SetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_watched != window()) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = window();
        m_watched->installEventFilter(this);
    }
    scheduleFit();
}

bool SetupView::eventFilter(QObject *watched, QEvent *event)
{
    // A new width, or a text or step that changed the layout.
    if (watched == m_watched && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        scheduleFit();
    return QWidget::eventFilter(watched, event);
}

void SetupView::refreshButtons()
{
    const bool granted = m_permissions.microphone() == Permissions::Microphone::granted && m_permissions.accessibility();
    const bool installed = m_step >= SetupPlan::raw(SetupPlan::Step::speechModel)
                           && m_downloads.isDownloaded(SpeechModel::chosen());
    m_buttons->set(showBack(m_plan, m_step),
                   canContinue(m_step, granted, m_downloads.modelStage().has_value(), installed),
                   nextTitle(m_plan, m_step));
}

QString SetupView::title(const SetupPlan &plan)
{
    return plan.isPermissionsOnly() ? QStringLiteral("Allow Wendlow again") : QStringLiteral("Welcome to Wendlow");
}

int SetupView::totalSteps(const SetupPlan &plan)
{
    return plan.isPermissionsOnly() ? 0 : int(plan.steps().size());
}

bool SetupView::showBack(const SetupPlan &plan, int step)
{
    return step > plan.firstRaw();
}

QString SetupView::nextTitle(const SetupPlan &plan, int step)
{
    if (plan.isPermissionsOnly())
        return QStringLiteral("Done");
    return step >= plan.lastRaw() ? QStringLiteral("Finish Setup") : QStringLiteral("Continue");
}

bool SetupView::canContinue(int step, bool permissionsGranted, bool downloadRunning, bool installed)
{
    switch (step) {
    case 1:
        return permissionsGranted;
    case 2:
        return true;
    default:
        return !downloadRunning && installed;
    }
}
