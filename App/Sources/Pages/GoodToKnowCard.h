#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// "Good to know": three tips about living with Wendlow, until the user presses Got It.
// Without a tray to put the Wendlow icon in, the tips about the icon are left out.
class GoodToKnowCard : public QWidget
{
    Q_OBJECT

public:
    explicit GoodToKnowCard(bool trayAvailable, QWidget *parent = nullptr);

    static QStringList tips(bool trayAvailable);
    QPushButton *gotItButton() const { return m_gotIt; }

Q_SIGNALS:
    void dismissed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawGlyph();

    QLabel *m_glyph = nullptr;
    QPushButton *m_gotIt = nullptr;
};
