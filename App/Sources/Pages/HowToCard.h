#pragma once

#include "HotkeyKit/HotkeyWording.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

// "How it works": the hotkey in one sentence and four numbered steps, folded or unfolded.
class HowToCard : public QWidget
{
    Q_OBJECT

public:
    HowToCard(const HotkeyWording &wording, bool trayAvailable, bool open, QWidget *parent = nullptr);

    bool isOpen() const;
    void setOpen(bool open);
    void setWording(const HotkeyWording &wording);

    static QString hotkeyLine(const HotkeyWording &wording);
    static QStringList steps(const HotkeyWording &wording, bool trayAvailable);
    static QString closingLine();

    QToolButton *disclosure() const { return m_disclosure; }
    QWidget *body() const { return m_body; }

Q_SIGNALS:
    // The user folded or unfolded the card.
    void toggled(bool open);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showOpen(bool open);

    bool m_trayAvailable;
    bool m_open = true;
    QToolButton *m_disclosure = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_hotkeyLine = nullptr;
    QList<QLabel *> m_stepLabels;
};
