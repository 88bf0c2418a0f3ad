#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One bulleted tip: a small dot, then the text, whose **spans** show in bold.
class TipRow : public QWidget
{
    Q_OBJECT

public:
    explicit TipRow(const QString &text, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
};
