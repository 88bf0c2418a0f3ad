#pragma once

#include "Pages/HistoryPeriod.h"
#include "Pages/HistorySearch.h"
#include "Pages/PendingDeletion.h"
#include "Services/HistoryStore.h"
#include "Store/DictationStatus.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

class Dictation;
class ModelContext;
class StoredRecord;

// What the History page shows and does, without a widget: every stored dictation newest first,
// the search, the time range and the picks of selection mode, the dictations listed for them,
// the page's sentences, and the deletions. It follows the store: any record inserted, removed
// or changed anywhere (a new dictation, a retry) recomputes the list, and changed() tells the
// page once per turn of the event loop.
class HistoryModel : public QObject
{
    Q_OBJECT

public:
    explicit HistoryModel(ModelContext &context, QObject *parent = nullptr);
    ~HistoryModel() override;

    ModelContext &context() const { return m_context; }

    // Every stored dictation, newest first; none when the store cannot be read.
    const QList<Dictation *> &all();
    // The dictations listed: cancelled ones without their recording, those before the time
    // range and those that miss a search term are left out; newest first.
    const QList<Dictation *> &entries();

    QString search() const { return m_search; }
    void setSearch(const QString &search);
    QStringList searchTerms() const { return HistorySearch::terms(m_search); }
    HistoryPeriod period() const { return m_period; }
    void setPeriod(HistoryPeriod period);
    // Blanks count: a search of spaces filters nothing but is a search.
    bool isFiltered() const { return !m_search.isEmpty() || m_period != HistoryPeriod::all; }

    bool isSelecting() const { return m_selecting; }
    // Leaving selection mode drops the picks.
    void setSelecting(bool selecting);
    bool isPicked(const QUuid &id) const { return m_picked.contains(id); }
    void togglePick(const QUuid &id);
    // The listed dictations that are picked, in list order. Picks that the search or the time
    // range hide are kept for later but never acted on.
    QList<Dictation *> pickedEntries();
    // Every listed dictation is picked (so the button reads "Select None").
    bool allEntriesPicked();
    // Select All or Select None, decided on the listed dictations.
    void toggleAllPicks();

    // The picked typed texts, trimmed, oldest first, a blank line apart.
    QString copySelectedText();

    // The dictation whose Copy button reads "Copied": set by a copy, cleared 2 seconds later
    // unless another copy moved it.
    std::optional<QUuid> copiedId() const { return m_copiedId; }
    void markCopied(const QUuid &id);

    // Deletes the listed picks and leaves selection mode; no undo.
    void deleteSelected();
    // Deletes every stored dictation, hidden ones included; no undo, a pending undo stays.
    void deleteAll();
    // Deletes one dictation with an undo window; an earlier one becomes final first.
    void deleteWithUndo(Dictation *record);
    void undoDelete();
    void finishPendingDelete();
    // The deletion that can still be undone, if any.
    PendingDeletion *pendingDeletion() const { return m_pending; }

    // The page's sentences.
    static QString summaryText(bool selecting, qsizetype picked, bool filtered, qsizetype count);
    static QString emptyText(bool searchEmpty, bool allPeriod);
    static QString deleteSelectedTitle(qsizetype count);
    static QString deleteAllTitle();
    static QString cannotBeUndoneText();
    static QString selectAllTitle(bool allPicked);
    static QString temporaryWarning(const QString &supportAddress,
                                    HistoryStore::Why why = HistoryStore::Why::unusable);
    static QString historyOffNote();
    static QString searchPlaceholder();
    static QString selectToolTip();
    static QString retryToolTip();
    static QString cancelledBody();
    static QString failedBody();
    static QString interruptedBody();
    // The body of a row that holds audio instead of a text.
    static QString body(DictationStatus status);
    // The date as every row shows it: abbreviated date and short time of the user's locale.
    static QString dateText(const QDateTime &date);
    static QString deletedBannerText(const QDateTime &date);
    static QString deleteAccessibleName(const QDateTime &date);

    QString summary();
    QString emptyMessage() const { return emptyText(m_search.isEmpty(), m_period == HistoryPeriod::all); }

Q_SIGNALS:
    // The list, the state of the page or the pending undo changed.
    void changed();

private:
    void storeChanged(StoredRecord *record);
    void listChanged();
    void stateChanged();
    void remove(const QList<Dictation *> &records);

    ModelContext &m_context;
    HistorySearch &m_finder;
    QList<Dictation *> m_all;
    QList<Dictation *> m_entries;
    bool m_allStale = true;
    bool m_entriesStale = true;
    bool m_changePosted = false;
    QString m_search;
    HistoryPeriod m_period = HistoryPeriod::all;
    bool m_selecting = false;
    QSet<QUuid> m_picked;
    std::optional<QUuid> m_copiedId;
    QPointer<PendingDeletion> m_pending;
};
