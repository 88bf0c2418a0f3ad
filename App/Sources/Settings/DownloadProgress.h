#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

// How far a model download is: a bar 120 points wide over a line with the percentage and the
// time left ("42% · About a minute left"), aligned to the trailing edge.
class DownloadProgress : public QWidget
{
    Q_OBJECT

public:
    explicit DownloadProgress(QWidget *parent = nullptr);

    void setProgress(double fraction, const QString &timeLeft);
    QProgressBar *bar() const { return m_bar; }
    QLabel *caption() const { return m_caption; }

    // The whole percent reached (never rounded up), within 0 to 100.
    static int percent(double fraction);
    static QString captionText(double fraction, const QString &timeLeft);

private:
    QProgressBar *m_bar = nullptr;
    QLabel *m_caption = nullptr;
};
