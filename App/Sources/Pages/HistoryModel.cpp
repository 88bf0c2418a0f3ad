/*
 * Keeps a lazily built list of the stored dictations and a filtered list made from it, and turns
 * the user's actions into changes of the store. A store signal only marks the lists stale and
 * posts changed(); the next call of all() or entries() rebuilds them. A new search or period makes
 * just the filtered list stale. Copying and deleting a selection go through entries(), so they
 * work on what is listed. The lists hold plain pointers, so ask for them again after a change.
 */
#include "Pages/HistoryModel.h"

#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ModelContext.h"
#include "Surfaces/ShortTime.h"
#include "Utils/Clock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int copiedResetMs = 2000;

// Entities are compared by address, so this relies on a record type handing out the same entity
// object each time.
bool isDictation(const StoredRecord *record)
{
    return record && &record->entity() == &Dictation::storeEntity();
}

// The locale's long date without the weekday and with the month abbreviated: "Mar 15, 2024",
// "15. März 2024".
QString abbreviatedDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*|\\s*[,.]?\\s*d{4}"));
    // "dddd, MMMM d, yyyy" ends up as "MMM d, yyyy". The second half of the pattern is for locales
    // that put the weekday last, and takes the comma before it as well.
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

HistoryModel::HistoryModel(ModelContext &context, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_finder(HistorySearch::of(context))
{
    connect(&context, &ModelContext::inserted, this, &HistoryModel::storeChanged);
    connect(&context, &ModelContext::removed, this, &HistoryModel::storeChanged);
    connect(&context, &ModelContext::edited, this, &HistoryModel::storeChanged);
    m_finder.prepare(all());
}

HistoryModel::~HistoryModel()
{
    // Leaving the page does not end the undo window: it closes by itself, and goes then.
    if (m_pending) {
        // The pending deletion is a child of this model and would be destroyed with it, so it
        // moves to the context. The handler from deleteWithUndo() ends with the model, hence the
        // new connection that frees the object once it closes.
        PendingDeletion *pending = m_pending;
        pending->setParent(&m_context);
        connect(pending, &PendingDeletion::closed, pending, &QObject::deleteLater);
    }
}

void HistoryModel::storeChanged(StoredRecord *record)
{
    if (!isDictation(record))
        return;
    m_allStale = true;
    // Needed besides m_allStale: a direct call of all() clears that flag, and entries() must still
    // see that its own list is old.
    listChanged();
}

void HistoryModel::listChanged()
{
    m_entriesStale = true;
    stateChanged();
}

void HistoryModel::stateChanged()
{
    // Deleting many dictations removes them one by one; the page redraws once.
    if (m_changePosted)
        return;
    m_changePosted = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a change made by a slot posts another one. The timer
        // is bound to the model and does not fire once that is gone.
        m_changePosted = false;
        Q_EMIT changed();
    });
}

const QList<Dictation *> &HistoryModel::all()
{
    if (m_allStale) {
        // Cleared whatever the fetch gives: after a failed one the list is empty until the next
        // change in the store.
        m_allStale = false;
        const QList<Dictation *> stored = m_context.fetch<Dictation>().value_or(QList<Dictation *>());
        // Sorted on the dates' numbers: comparing ten thousand dates as dates is slow.
        QList<std::pair<qint64, Dictation *>> dated;
        dated.reserve(stored.size());
        for (Dictation *record : stored)
            dated.append({record->date().toMSecsSinceEpoch(), record});
        std::stable_sort(dated.begin(), dated.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        m_all.clear();
        m_all.reserve(dated.size());
        for (const auto &[ms, record] : std::as_const(dated))
            m_all.append(record);
    }
    return m_all;
}

const QList<Dictation *> &HistoryModel::entries()
{
    if (!m_entriesStale && !m_allStale)
        return m_entries;
    const QList<Dictation *> &records = all();
    m_entriesStale = false;
    const std::optional<QDateTime> cutoff = m_period.cutoff(Clock::now());
    const QStringList terms = searchTerms();
    m_entries.clear();
    // Compared raw: reading the status of every record on every keystroke adds up.
    static const QString cancelled = DictationStatus(DictationStatus::cancelled).rawValue();
    for (Dictation *record : records) {
        // The checks go from cheap to costly: the disk is asked only about cancelled records, and
        // the search comes last, on what the others let through.
        if (record->statusRaw() == cancelled && !AudioFiles::exists(record->audioFileName()))
            continue;
        if (cutoff && record->date() < *cutoff)
            continue;
        if (!terms.isEmpty() && !m_finder.matches(*record, terms))
            continue;
        m_entries.append(record);
    }
    return m_entries;
}

void HistoryModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    listChanged();
}

void HistoryModel::setPeriod(HistoryPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    listChanged();
}

void HistoryModel::setSelecting(bool selecting)
{
    // Leaving again returns early only when there are no picks: togglePick() does not look at the
    // mode, so picks can exist outside it and still have to be dropped.
    if (selecting == m_selecting && (selecting || m_picked.isEmpty()))
        return;
    m_selecting = selecting;
    if (!selecting)
        m_picked.clear();
    stateChanged();
}

void HistoryModel::togglePick(const QUuid &id)
{
    if (!m_picked.remove(id))
        m_picked.insert(id);
    stateChanged();
}

QList<Dictation *> HistoryModel::pickedEntries()
{
    QList<Dictation *> picked;
    if (m_picked.isEmpty())
        return picked;
    for (Dictation *record : entries()) {
        if (m_picked.contains(record->id()))
            picked.append(record);
    }
    return picked;
}

bool HistoryModel::allEntriesPicked()
{
    // An empty list counts as all picked. Whichever entries() call runs first does any rebuild and
    // the other gets the same cached list, so the two iterators belong together.
    return std::all_of(entries().cbegin(), entries().cend(),
                       [this](const Dictation *record) { return m_picked.contains(record->id()); });
}

void HistoryModel::toggleAllPicks()
{
    // Decided before the clear, which also drops picks that the filter hides. With 2 of 3 listed
    // dictations picked, all 3 end up picked; with 3 of 3, none.
    const bool none = allEntriesPicked();
    m_picked.clear();
    if (!none) {
        for (const Dictation *record : entries())
            m_picked.insert(record->id());
    }
    stateChanged();
}

QString HistoryModel::copySelectedText()
{
    QStringList texts;
    const QList<Dictation *> picked = pickedEntries();
    // The picks come newest first, so they are walked backwards. Typed ones from 9:00 and 10:00
    // and a cancelled one from 11:00 give the 9:00 text, a blank line and the 10:00 text.
    for (auto it = picked.crbegin(); it != picked.crend(); ++it) {
        if ((*it)->status() == DictationStatus::typed)
            texts.append((*it)->text().trimmed());
    }
    return texts.join(QStringLiteral("\n\n"));
}

void HistoryModel::markCopied(const QUuid &id)
{
    m_copiedId = id;
    stateChanged();
    QTimer::singleShot(copiedResetMs, this, [this, id] {
        // After a copy of A at 0 s and of B at 1 s, the timer of A finds B at 2 s and leaves it;
        // the timer of B clears it at 3 s.
        if (m_copiedId == id) {
            m_copiedId.reset();
            stateChanged();
        }
    });
}

void HistoryModel::remove(const QList<Dictation *> &records)
{
    QList<std::optional<QString>> recordings;
    for (Dictation *record : records) {
        // Read before the removal, while the record can still be asked for it.
        recordings.append(record->audioFileName());
        m_context.remove(record);
    }
    // The recordings go only once the store no longer names them. When the save fails, the
    // deletions stay pending for the next save and every recording stays on disk; one left
    // without its record after that is swept with the other orphans.
    if (!m_context.save())
        return;
    for (const auto &recording : std::as_const(recordings))
        AudioFiles::remove(recording);
}

void HistoryModel::deleteSelected()
{
    remove(pickedEntries());
    // Picks hidden by the search or the period were not deleted, but are dropped here too.
    m_picked.clear();
    m_selecting = false;
    stateChanged();
}

void HistoryModel::deleteAll()
{
    // A copy, since all() hands out the model's own list, and a rebuild during the removals would
    // change it under the loop in remove().
    remove(QList<Dictation *>(all()));
}

void HistoryModel::deleteWithUndo(Dictation *record)
{
    if (!record || record->isDeleted())
        return;
    finishPendingDelete();
    auto *pending = new PendingDeletion(m_context, *record, this);
    m_pending = pending;
    connect(pending, &PendingDeletion::closed, this, [this, pending] {
        // undoDelete() and finishPendingDelete() empty m_pending before they act and free the
        // object themselves. Only a window that closes by itself still matches here; for the
        // others the handler just reports the change.
        if (m_pending == pending) {
            m_pending = nullptr;
            pending->deleteLater();
        }
        stateChanged();
    });
    stateChanged();
}

void HistoryModel::undoDelete()
{
    if (PendingDeletion *pending = std::exchange(m_pending, nullptr)) {
        pending->undo();
        pending->deleteLater();
    }
}

void HistoryModel::finishPendingDelete()
{
    if (PendingDeletion *pending = std::exchange(m_pending, nullptr)) {
        pending->finish();
        pending->deleteLater();
    }
}

QString HistoryModel::summary()
{
    return summaryText(m_selecting, pickedEntries().size(), isFiltered(), entries().size());
}

// MARK: Sentences

QString HistoryModel::summaryText(bool selecting, qsizetype picked, bool filtered, qsizetype count)
{
    // Selecting wins over a filter. Otherwise a filtered count of 1 reads "1 match", and 0 reads
    // "0 matches".
    if (selecting)
        return QString::number(picked) + QStringLiteral(" selected. Click dictations to pick them.");
    if (filtered)
        return QString::number(count) + (count == 1 ? QStringLiteral(" match") : QStringLiteral(" matches"));
    return QStringLiteral("Saved as text on this computer only. Click Copy, then paste where you meant it to go.");
}

QString HistoryModel::emptyText(bool searchEmpty, bool allPeriod)
{
    if (searchEmpty && allPeriod)
        return QStringLiteral("No dictations yet.");
    // A search decides before the period does, as its advice speaks of both.
    if (!searchEmpty)
        return QStringLiteral("Nothing matches. Try fewer words or a longer time range.");
    return QStringLiteral("No dictations in this time range.");
}

QString HistoryModel::deleteSelectedTitle(qsizetype count)
{
    return QStringLiteral("Delete ") + QString::number(count)
        + (count == 1 ? QStringLiteral(" dictation?") : QStringLiteral(" dictations?"));
}

QString HistoryModel::deleteAllTitle()
{
    return QStringLiteral("Delete all saved dictations?");
}

QString HistoryModel::cannotBeUndoneText()
{
    return QStringLiteral("This can’t be undone.");
}

QString HistoryModel::selectAllTitle(bool allPicked)
{
    return allPicked ? QStringLiteral("Select None") : QStringLiteral("Select All");
}

QString HistoryModel::temporaryWarning(const QString &supportAddress, HistoryStore::Why why)
{
    if (why == HistoryStore::Why::placeMissing)
        return QStringLiteral("Wendlow’s History file is in a place that isn’t there now, so dictations are kept "
                              "only until you quit. Connect the drive it’s on, then quit and reopen Wendlow.");
    return QStringLiteral("Wendlow couldn’t open its History file, so dictations are kept only until you "
                          "quit. Quit and reopen Wendlow; if this keeps happening, email ")
        + supportAddress + QLatin1Char('.');
}

QString HistoryModel::historyOffNote()
{
    return QStringLiteral("History is off, so new dictations aren’t saved. Choose how long to keep them in "
                          "Settings > Keep history.");
}

QString HistoryModel::searchPlaceholder()
{
    return QStringLiteral("Search words, names, anything you said");
}

QString HistoryModel::selectToolTip()
{
    return QStringLiteral("Pick several dictations to copy or delete together");
}

QString HistoryModel::retryToolTip()
{
    return QStringLiteral("Turns the recording into text and copies it");
}

QString HistoryModel::cancelledBody()
{
    return QStringLiteral("Canceled (not typed). The recording is kept for a day, so Restore can still turn it "
                          "into text.");
}

QString HistoryModel::failedBody()
{
    return QStringLiteral("Wendlow couldn’t turn this recording into text. The audio is still on this computer.");
}

QString HistoryModel::interruptedBody()
{
    return QStringLiteral("Wendlow quit before it finished this dictation. The audio is still on this computer.");
}

QString HistoryModel::body(DictationStatus status)
{
    switch (status) {
    case DictationStatus::cancelled:
        return cancelledBody();
    case DictationStatus::interrupted:
        return interruptedBody();
    // A typed dictation has a text to show, so it gets no sentence of its own and shares this one.
    case DictationStatus::failed:
    case DictationStatus::typed:
        break;
    }
    return failedBody();
}

QString HistoryModel::dateText(const QDateTime &date)
{
    const QLocale locale;
    // Converted once, so that date and time come from the same local moment: late evening in UTC
    // can already be the next day here.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), abbreviatedDateFormat(locale)) + QStringLiteral(" at ")
        + ShortTime::text(local.time(), locale);
}

QString HistoryModel::deletedBannerText(const QDateTime &date)
{
    return QStringLiteral("Deleted the dictation from ") + dateText(date) + QLatin1Char('.');
}

QString HistoryModel::deleteAccessibleName(const QDateTime &date)
{
    return QStringLiteral("Delete dictation from ") + dateText(date);
}
