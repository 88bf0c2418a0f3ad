#pragma once

#include "CaptureKit/Microphone.h"
#include "Setup/PlainButton.h"

#include <QList>
#include <QWidget>

#include <optional>

class GrowingScrollArea;
class QLabel;
class QVBoxLayout;
class SetupChoice;

// The second setup step: keep the sound server's default input, or choose one microphone.
// The list and the choice are read when the step is made (each time it comes on screen) and the
// list again on Refresh; a click stores the choice at once. A stored microphone that is not
// connected selects no row at all.
class MicrophoneStep : public QWidget
{
    Q_OBJECT

public:
    explicit MicrophoneStep(QWidget *parent = nullptr);

    void refresh();

    SetupChoice *systemDefaultRow() const { return m_systemDefault; }
    QList<SetupChoice *> microphoneRows() const { return m_rows; }
    QLabel *headerLabel() const { return m_header; }
    QLabel *noMicrophoneLabel() const { return m_none; }
    PlainButton *refreshButton() const { return m_refresh; }
    GrowingScrollArea *list() const { return m_scroll; }
    const QList<Microphone> &microphones() const { return m_microphones; }
    std::optional<QString> chosen() const { return m_chosen; }

    static QString title();
    static QString subtitle();
    static QString systemDefaultTitle();
    static QString nowText(const QString &deviceName);
    static QString noMicrophoneText();

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintRefresh();
    void rebuild();
    void choose(const std::optional<QString> &id);
    void showChoice();

    QList<Microphone> m_microphones;
    std::optional<QString> m_chosen;
    QLabel *m_header;
    PlainButton *m_refresh = nullptr;
    GrowingScrollArea *m_scroll;
    QVBoxLayout *m_list;
    SetupChoice *m_systemDefault = nullptr;
    QLabel *m_none;
    QList<SetupChoice *> m_rows;
};
