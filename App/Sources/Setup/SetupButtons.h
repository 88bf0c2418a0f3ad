#pragma once

#include <QWidget>

class QPushButton;

// Back (when shown) at the leading side and the next button at the trailing side of a setup
// step. The next button is the window's default: Return presses it while it is enabled.
class SetupButtons : public QWidget
{
    Q_OBJECT

public:
    explicit SetupButtons(QWidget *parent = nullptr);

    void set(bool showBack, bool canContinue, const QString &nextTitle);

    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }

Q_SIGNALS:
    void back();
    void next();

private:
    QPushButton *m_back;
    QPushButton *m_next;
};
