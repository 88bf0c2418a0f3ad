/*
 * Lays out the settings page as a column of sections in a vertical scroll area and moves that area
 * to a section on request. A request is a section id stored in Defaults under anchorKey. It is
 * picked up when the page is shown or when the key changes while it is visible, waits for a short
 * timer, and ends in scrollTo(), which jumps or animates the scroll bar. After an import the page
 * makes its sections read the stored values again.
 */
#include "Settings/WendlowSettingsView.h"

#include "CleanupKit/Cleanup.h"
#include "Services/FloatingButtonControl.h"
#include "Settings/AppSection.h"
#include "Settings/CleanupAddOnSection.h"
#include "Settings/DictationSection.h"
#include "Settings/PrivacySection.h"
#include "Settings/SpeechModelSection.h"
#include "Settings/TransferSection.h"
#include "Store/Defaults.h"
#include "Surfaces/ReduceMotion.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Used both as the column's top margin and in scrollPosition(), so a section brought to the top
// has the same gap above it as the first one has at rest.
constexpr int margin = 20;

} // namespace

WendlowSettingsView::WendlowSettingsView(Parts parts, QWidget *parent)
    : QWidget(parent), m_parts(std::move(parts))
{
    // Resolved once, so that the cleanup section and the settings transfer below work on the same
    // object.
    Cleanup &cleanupModel = m_parts.cleanup ? *m_parts.cleanup : Cleanup::shared();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);

    m_content = new QWidget(m_scroll);
    m_content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, margin, 24, 28);
    column->setSpacing(22);

    m_dictation = new DictationSection(m_parts.hotkeys, m_parts.floatingButton, m_content);
    m_speech = new SpeechModelSection(m_parts.downloads, m_parts.models, m_content);
    m_cleanupSection = new SettingsSection({CleanupAddOnSection::headerTitle(), QStringLiteral("ai-cleanup-optional-free"),
                                            QStringLiteral("AI cleanup")},
                                           QStringLiteral("cleanup"), m_content);
    // The add-on is a row inside a plain section, not a section itself, so the page keeps a
    // pointer to each. Only the outer one is a candidate in section().
    m_cleanup = new CleanupAddOnSection(cleanupModel, m_cleanupSection);
    m_cleanupSection->addRow(m_cleanup);
    m_privacy = new PrivacySection(m_parts.context, m_content);
    SettingsTransfer::Parts transfer{m_parts.context, m_parts.hotkeys, cleanupModel, m_parts.models.isDownloaded};
    m_transfer = new TransferSection(transfer, m_content);
    m_app = new AppSection(m_content);
    // The order of this list is the order on the page. The casts give the braced list the single
    // element type it needs.
    for (QWidget *section : {static_cast<QWidget *>(m_dictation), static_cast<QWidget *>(m_speech),
                             static_cast<QWidget *>(m_cleanupSection), static_cast<QWidget *>(m_privacy),
                             static_cast<QWidget *>(m_transfer), static_cast<QWidget *>(m_app)})
        column->addWidget(section);
    // Takes up spare height when the window is taller than the form, so the sections are not
    // spread apart.
    column->addStretch(1);
    m_scroll->setWidget(m_content);

    connect(m_transfer, &TransferSection::imported, this, [this](const SettingsTransfer::Outcome &outcome) {
        // The reload comes first, so that the pending retention is chosen on a privacy section
        // that has already read the imported values.
        reloadFromDefaults();
        if (outcome.pendingRetention)
            m_privacy->choose(*outcome.pendingRetention);
    });
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        // While the page is hidden the key is left alone; showEvent() reads it later.
        if (key == anchorKey && isVisible())
            scrollToAnchor();
    });
}

SettingsSection *WendlowSettingsView::section(const QString &scrollId) const
{
    // An empty id would otherwise match a section whose own id is empty.
    if (scrollId.isEmpty())
        return nullptr;
    // The sections are made with m_content as their parent. One nested deeper would not be found.
    for (SettingsSection *candidate : m_content->findChildren<SettingsSection *>(Qt::FindDirectChildrenOnly)) {
        if (candidate->scrollId() == scrollId)
            return candidate;
    }
    return nullptr;
}

int WendlowSettingsView::scrollPosition(SettingsSection *section) const
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Both y() and the bar's value count from the top of m_content. A section at y 500 gives 480,
    // but if the bar ends at 400 the result is 400, and the section then stands below the top.
    return std::clamp(section->y() - margin, bar->minimum(), bar->maximum());
}

void WendlowSettingsView::reloadFromDefaults()
{
    m_privacy->reload();
    m_dictation->reload();
    // The floating button's switch is stored again as the Bool it reads (on when missing or
    // unreadable), so everything that follows the key hears of it; the button appears or goes now.
    Defaults &defaults = Defaults::shared();
    defaults.setBool(FloatingButtonControl::enabledKey, defaults.boolValue(FloatingButtonControl::enabledKey).value_or(true));
    m_parts.floatingButton.refresh();
    m_speech->reload();
}

void WendlowSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scrollToAnchor();
}

void WendlowSettingsView::scrollToAnchor()
{
    // A missing key and an empty one both mean that no section is asked for.
    const QString requested = Defaults::shared().string(anchorKey).value_or(QString());
    if (requested.isEmpty())
        return;
    // The id is copied into the timer, so a later change of the key does not alter this request.
    // With the page as context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(anchorDelayMs, this, [this, requested] {
        scrollTo(requested);
        // Cleared even when no section has that id, so the request is not repeated at the next
        // show. The change this may report leads back to scrollToAnchor(), which stops at the
        // empty string.
        Defaults::shared().setString(anchorKey, QString());
    });
}

void WendlowSettingsView::scrollTo(const QString &scrollId)
{
    SettingsSection *target = section(scrollId);
    if (!target)
        return;
    // Layouts still waiting are settled first, so that the section's place is final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int position = scrollPosition(target);
    // Two animations running at once would both write the bar's value. Stopping one midway does
    // not emit finished(), so its correction to the old target does not run.
    if (m_scrolling)
        m_scrolling->stop();
    if (ReduceMotion::isOn()) {
        bar->setValue(position);
        return;
    }
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(position);
    // Held in a QPointer because the animation deletes itself when it stops; the pointer then
    // becomes null.
    m_scrolling = animation;
    // Rows that changed their height meanwhile (a list that filled in) move the end.
    connect(animation, &QPropertyAnimation::finished, this, [this, target = QPointer<SettingsSection>(target)] {
        // The section is held weakly, as it may be gone by the time the animation ends.
        if (target)
            m_scroll->verticalScrollBar()->setValue(scrollPosition(target));
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
