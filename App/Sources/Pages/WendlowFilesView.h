#pragma once

#include "IntakeKit/AudioIntake.h"
#include "Session/SpeechModelFiles.h"
#include "SpeechKit/FileSelection.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "SpeechKit/TranscriptFile.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class DictationSession;
class FileDropArea;
class FileResultCard;
class LazyList;
class QLabel;
class QMimeData;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The Files page: audio and video files dropped on it or chosen in a panel go into the
// session's file queue, which writes them down one at a time; each shows as a card, newest
// first. Finished texts are copied, saved one by one or merged, all of them or those ticked.
// The outcome of every action shows in one message line; the page asks nothing and opens no
// alert. The queue outlives the page; the message and the ticks do not.
class WendlowFilesView : public QWidget
{
    Q_OBJECT

public:
    explicit WendlowFilesView(DictationSession &session, SpeechModelFiles models = {}, QWidget *parent = nullptr);
    explicit WendlowFilesView(DictationSession &session, QWidget *parent)
        : WendlowFilesView(session, {}, parent)
    {
    }

    FileDropArea *dropArea() const { return m_drop; }
    QLabel *messageLabel() const { return m_message; }
    QString message() const;
    const FileSelection &selection() const { return m_selection; }
    // The cards in view, in the order shown, newest first: only those are built.
    QList<FileResultCard *> cards() const;
    // The card of an item while it is in view, else null.
    FileResultCard *cardFor(const QUuid &id) const;
    LazyList *list() const { return m_list; }

    QWidget *resultsHeader() const { return m_header; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *copyAllButton() const { return m_copyAll; }
    QPushButton *saveAllButton() const { return m_saveAll; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *clearFinishedButton() const { return m_clearFinished; }
    QWidget *selectionBar() const { return m_bar; }
    QLabel *selectedCountLabel() const { return m_count; }
    QPushButton *barSelectButton() const { return m_barSelect; }
    QPushButton *copySelectedButton() const { return m_copySelected; }
    QPushButton *saveSelectedButton() const { return m_saveSelected; }
    QToolButton *mergeButton() const { return m_merge; }
    QPushButton *clearSelectedButton() const { return m_clearSelected; }

    // What a drop does with the dropped data.
    void receiveDrop(const QMimeData *data);
    void choose();
    void copyMerged();
    void saveMerged();

    static QString copiedAllText(qsizetype count);
    static QString copiedSelectedText(qsizetype count);
    static QString copiedMergedText(qsizetype count);
    static QString clearedText(qsizetype count);
    static QString savedAllText(qsizetype count, const QString &folder);
    static QString savedSomeText(qsizetype written, qsizetype count);
    static QString selectedCountText(qsizetype count);

private:
    QWidget *makeHeader();
    QWidget *makeSelectionBar();
    void queueChanged();
    QWidget *cardRow(int row, QWidget *kept);
    int estimateCardHeight(int row, int width) const;
    void refresh();
    void setMessage(const QString &message);
    void deliver(const AudioIntake::Outcome &outcome);
    void saveAll(const QList<TranscriptFile::Entry> &entries);
    void toggle(const QUuid &id);
    // Every done item's name and text, oldest first.
    QList<TranscriptFile::Entry> finishedEntries() const;

    DictationSession &m_session;
    FileTranscriptionQueue &m_queue;
    SpeechModelFiles m_models;
    FileSelection m_selection;
    QString m_messageText;

    QVBoxLayout *m_column = nullptr;
    LazyList *m_list = nullptr;
    QList<FileTranscriptionQueue::Item> m_shown; // the items in display order
    FileDropArea *m_drop = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_copyAll = nullptr;
    QPushButton *m_saveAll = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_clearFinished = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_barSelect = nullptr;
    QPushButton *m_copySelected = nullptr;
    QPushButton *m_saveSelected = nullptr;
    QToolButton *m_merge = nullptr;
    QPushButton *m_clearSelected = nullptr;
};
