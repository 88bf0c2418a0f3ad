#pragma once

#include <QAbstractButton>

// The on/off switch of a setting: a checkable button drawn as a pill with a knob, its label
// hidden (the row's title names it) but read by screen readers.
class Switch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Switch(const QString &accessibleName, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
