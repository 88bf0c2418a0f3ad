#pragma once

#include "Setup/SpeechModelStepModel.h"

#include <QWidget>

class SpeechModelDownloads;
class ModelProgress;
class QLabel;
class QPushButton;
class RowIcon;
class SetupRow;

// The last step of a first run: it downloads the speech model by itself when the step comes on
// screen and nothing has happened to the first-run download yet, shows its progress, and after a
// failure or a cancel offers to start again. A download started from Settings meanwhile is
// followed to its end, after which the step starts by the same rule. Under them, three notes on
// what setup decides for the user. All download state lives in the session.
class SpeechModelStep : public QWidget
{
    Q_OBJECT

public:
    explicit SpeechModelStep(SpeechModelDownloads &downloads, QWidget *parent = nullptr);

    SpeechModelStepModel &model() { return m_model; }
    SetupRow *modelRow() const { return m_row; }
    RowIcon *icon() const { return m_icon; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *actionButton() const { return m_action; }
    ModelProgress *progress() const { return m_progress; }
    QLabel *messageLabel() const { return m_message; }
    // Opens the Help guide on getting the model without the library.
    QPushButton *otherWaysButton() const { return m_otherWays; }
    QList<QLabel *> noteLabels() const { return m_notes; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startIfNeeded();
    void refresh();

    SpeechModelDownloads &m_downloads;
    SpeechModelStepModel m_model;
    SetupRow *m_row;
    RowIcon *m_icon;
    QLabel *m_statusIcon;
    QLabel *m_status;
    QPushButton *m_action;
    ModelProgress *m_progress;
    QWidget *m_messageRow;
    QLabel *m_messageIcon;
    QLabel *m_message;
    QPushButton *m_otherWays;
    QList<QLabel *> m_notes;
};
