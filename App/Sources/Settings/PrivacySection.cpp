/*
 * Lets the user choose how long history is kept, and deletes what a shorter choice no longer
 * covers. The picker only proposes: choose decides whether to ask first, and applyRetention stores
 * the lifetime and sweeps. m_retention is the lifetime in force, and showRetention always sets the
 * picker back to it.
 */
#include "Settings/PrivacySection.h"

#include "Settings/SettingsColumn.h"
#include "Store/Retention.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/ExplainedRow.h"
#include "Utils/Clock.h"

#include <QComboBox>

PrivacySection::PrivacySection(ModelContext &context, QWidget *parent)
    : SettingsSection({QStringLiteral("Privacy")}, QString(), parent), m_context(context), m_retention(KeepHistory::current())
{
    m_picker = new QComboBox(this);
    m_picker->setAccessibleName(QStringLiteral("Keep history"));
    m_picker->setFixedWidth(120);
    for (const KeepHistory keep : KeepHistory::allCases())
        m_picker->addItem(keep.label(), keep.id());
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // An id that names no lifetime is ignored.
        if (const auto keep = KeepHistory::fromRaw(m_picker->itemData(index).toString()))
            choose(*keep);
    });
    addRow(new ExplainedRow(QStringLiteral("Keep history"),
                            QStringLiteral("How long dictation text stays on this computer. A normal dictation’s audio is never "
                                           "saved; a failed one is kept until you try again or delete it, and a canceled one "
                                           "for up to a day. Nothing leaves this computer."),
                            QStringLiteral("keep-history"), SettingsColumn::atLeadingEdge(m_picker, SettingsColumn::width(*m_picker))));
    showRetention();
}

// By the time this runs after a click, the picker already shows the new entry. It is set back
// before the question, so a refusal has nothing left to undo.
void PrivacySection::choose(KeepHistory keep)
{
    if (keep.keepsLess(m_retention)) {
        // The picker goes on showing the lifetime in force while the question is open.
        showRetention();
        if (!Confirmation::ask(window(), {confirmTitle(keep), confirmMessage(), QStringLiteral("Delete")}))
            return;
    }
    applyRetention(keep);
}

// The lifetime is stored before the sweep, which is handed the store and the time but not the
// lifetime.
void PrivacySection::applyRetention(KeepHistory keep)
{
    m_retention = keep;
    KeepHistory::setCurrent(keep);
    Retention::sweep(m_context, Clock::now(), false);
    showRetention();
}

void PrivacySection::reload()
{
    m_retention = KeepHistory::current();
    showRetention();
}

void PrivacySection::showRetention()
{
    // Setting the index from code emits no activated signal, so this can't lead back into choose.
    m_picker->setCurrentIndex(m_picker->findData(m_retention.id()));
}

QString PrivacySection::confirmTitle(KeepHistory keep)
{
    // "Older than" needs a length of time, so turning history off has a question of its own.
    if (keep == KeepHistory::off)
        return QStringLiteral("Turn off history and delete all saved dictations?");
    return QStringLiteral("Delete dictations older than %1?").arg(keep.label());
}

QString PrivacySection::confirmMessage()
{
    return QStringLiteral("This can’t be undone.");
}
