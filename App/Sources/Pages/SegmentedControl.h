#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QToolButton;

// A row of joined segments of which exactly one is chosen, like a picker of a few choices.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    SegmentedControl(const QStringList &titles, const QString &accessibleName, QWidget *parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QToolButton *segment(int index) const;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QButtonGroup *m_group;
    QList<QToolButton *> m_segments;
};
