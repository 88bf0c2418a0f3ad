#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of joined segments of which exactly one is chosen, like a picker with all its choices
// in view. Each segment is a button of its own, so keyboard and screen readers reach it.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent = nullptr);

    int current() const;
    // Chooses a segment without emitting chosen().
    void setCurrent(int index);
    QAbstractButton *segment(int index) const;

Q_SIGNALS:
    // The user chose a segment.
    void chosen(int index);

private:
    QButtonGroup *m_group = nullptr;
    QList<QAbstractButton *> m_segments;
};
