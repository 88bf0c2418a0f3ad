#pragma once

#include "AudioPieces.h"
#include "CaptureKit/Recording.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The files to transcribe, one at a time in the order they were added: each is decoded, heard
// by the speech step and polished, and keeps its text or a failure message for the Files page.
// Lives on the main thread; every change of `items` is announced by itemsChanged().
//
// Long files reach the speech step in bounded pieces (AudioPieces); the texts of the pieces are
// joined with a space and polished together.
class FileTranscriptionQueue final : public QObject
{
    Q_OBJECT

public:
    struct State
    {
        enum Case { done, failed, waiting, reading, transcribing };
        Case value = waiting;
        QString text; // the text when done, the message when failed
        // Failed: whether trying the same file again can end otherwise (not for a file that is
        // gone or of a kind that is not accepted).
        bool retryable = true;
        // Failed only because the speech model is not on this computer: the file goes again by
        // itself once the model is installed (modelInstalled()).
        bool awaitsModel = false;

        friend bool operator==(const State &, const State &) = default;
    };

    struct Item
    {
        QUuid id;
        QUrl url;
        State state;
        std::optional<QDateTime> startedAt;  // when the latest attempt began reading
        std::optional<double> audioSeconds; // decoded length of the latest attempt that decoded

        QString name() const { return url.fileName(); }
        bool isFinished() const
        {
            return state.value == State::done || state.value == State::failed;
        }
        friend bool operator==(const Item &, const Item &) = default;
    };

    // Opens a file for decoding piece by piece; blocking, run on a background thread; throws
    // FileAudioError (or anything else) on failure.
    using Load = std::function<std::unique_ptr<AudioPieces>(const QUrl &url)>;
    // Hears one piece of audio; the future carries the raw text or an exception.
    using Speech = std::function<QFuture<QString>(const Recording &audio)>;
    // Called on the main thread with the whole text of a file; the work may run elsewhere.
    using Polish = std::function<QFuture<QString>(const QString &text)>;

    // Without `load` files are decoded by AudioFileLoader; without `polish` the text is kept.
    explicit FileTranscriptionQueue(Speech speech, Polish polish = {}, Load load = {},
                                    QObject *parent = nullptr);
    ~FileTranscriptionQueue() override;

    const QList<Item> &items() const { return m_items; }
    // Some item is waiting, reading or transcribing.
    bool isWorking() const;
    // The files of every item that is not done; a failed file may still be retried.
    QSet<QUrl> filesInUse() const;
    // A failed item that Try Again can help: its kind is accepted and its file was there.
    static bool canRetry(const Item &item);

    // Queues the files in their order, with one itemsChanged() for all of them.
    void add(const QList<QUrl> &urls);
    void remove(const QUuid &id);
    void retry(const QUuid &id);
    void cancelAll();
    // The speech model is installed: every file that failed only for want of it waits again, in
    // its place, with one itemsChanged(). Returns how many.
    int modelInstalled();
    void clearFinished();
    // Removes the finished items among the ids; returns how many were removed.
    int clear(const QSet<QUuid> &ids);

    // The text shown for a failure.
    static QString reason(const std::exception_ptr &error);
    static QString noSpeechMessage();
    // A folder was added in place of a file.
    static QString folderMessage();
    static QString modelMissingMessage();
    static QString stoppedMessage();

Q_SIGNALS:
    void itemsChanged();

private:
    struct Worker;
    struct Job;

    void setItems(QList<Item> items);
    void change(const QUuid &id, const std::function<void(Item &)> &edit);
    // Removes the items `drop` is true for; returns how many.
    int removeWhere(const std::function<bool(const Item &)> &drop);
    void startWorker();
    void pass(const std::shared_ptr<Worker> &worker);
    void readPiece(const std::shared_ptr<Worker> &worker, const std::shared_ptr<Job> &job);
    void hear(const std::shared_ptr<Worker> &worker, const std::shared_ptr<Job> &job,
              AudioPieces::Piece piece);
    void finish(const std::shared_ptr<Worker> &worker, const std::shared_ptr<Job> &job);
    void done(const std::shared_ptr<Worker> &worker, const std::shared_ptr<Job> &job, const QString &text);
    void stepFailed(const std::shared_ptr<Worker> &worker, const std::shared_ptr<Job> &job,
                    const std::exception_ptr &error, bool cancelled);
    void endLoop(const std::shared_ptr<Worker> &worker);

    QList<Item> m_items;
    Load m_load;
    Speech m_speech;
    Polish m_polish;
    std::shared_ptr<Worker> m_worker;
};
