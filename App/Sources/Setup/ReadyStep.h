#pragma once

#include <QWidget>

class QLabel;

// One numbered line of the ready window: the number in a brand-coloured disc, then the text,
// whose spans between double asterisks are bold.
class ReadyStep : public QWidget
{
    Q_OBJECT

public:
    ReadyStep(int number, const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_text;
};
