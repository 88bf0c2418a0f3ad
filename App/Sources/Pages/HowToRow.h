#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One numbered step of "How it works": the number on a faint disc, then the text.
class HowToRow : public QWidget
{
    Q_OBJECT

public:
    HowToRow(int number, const QString &text, QWidget *parent = nullptr);

    int number() const { return m_number; }
    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
    QLabel *m_label = nullptr;
};
