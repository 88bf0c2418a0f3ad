#pragma once

#include "HotkeyKit/DictationSessionControl.h"
#include "HotkeyKit/HotkeyWording.h"

#include <QString>
#include <QWidget>

class DictateButton;
class QLabel;
class QPushButton;

// The Home page's first card: the big button, what the session is doing and how to go on,
// and Cancel while a dictation can still be cancelled. It only shows; the page acts on its
// signals.
class DictateCard : public QWidget
{
    Q_OBJECT

public:
    using Phase = DictationSessionControl::Phase;

    explicit DictateCard(QWidget *parent = nullptr);

    void setPhase(Phase phase, const HotkeyWording &wording);

    static QString statusTitle(Phase phase);
    static QString statusDetail(Phase phase, const HotkeyWording &wording);
    static QString workingDetail();
    static bool canCancel(Phase phase);

    DictateButton *bigButton() const { return m_button; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void bigButtonClicked();
    void cancelClicked();

private:
    DictateButton *m_button = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_cancelRow = nullptr;
    QPushButton *m_cancel = nullptr;
};
