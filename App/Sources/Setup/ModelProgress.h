#pragma once

#include "SpeechKit/Transcriber.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress row of a speech-model download: a bar, the percentage with the time left and
// Cancel while downloading; a spinner and a sentence while the model is made ready.
class ModelProgress : public QWidget
{
    Q_OBJECT

public:
    explicit ModelProgress(QWidget *parent = nullptr);

    void display(const Transcriber::DownloadStage &stage, const QString &timeLeft, bool canCancel);

    QProgressBar *bar() const { return m_bar; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *cancelButton() const { return m_cancel; }
    QWidget *spinner() const { return m_spinner; }

Q_SIGNALS:
    void cancel();

private:
    QProgressBar *m_bar;
    QLabel *m_text;
    QPushButton *m_cancel;
    QWidget *m_spinner;
};
