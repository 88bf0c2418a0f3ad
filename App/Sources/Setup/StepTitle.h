#pragma once

#include <QWidget>

class QLabel;

// The title and subtitle on top of every setup step, centred, with room below.
class StepTitle : public QWidget
{
    Q_OBJECT

public:
    StepTitle(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};
