#pragma once

#include <QProgressBar>
#include <QTimer>

// A thin progress bar in the application's colours: a rounded track outlined in the secondary
// colour, so that even its empty part reads on what lies behind it, filled from the leading
// edge in the link colour. Without a range (0 to 0) a short stretch of fill runs to and fro
// along the track, and stands in the middle under Reduce Motion. Drawn in the palette's
// colours at paint time, so it follows the appearance; it shows no text.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    // The height of the bar, in logical pixels.
    static constexpr int thickness = 8;

    explicit ProgressBar(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the running stretch starts, as a share of the free length of the track, at a time
    // in milliseconds: 0 at the leading end, 1 at the trailing end.
    static double runningPosition(qint64 monotonicMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool isRunning() const;
    void followRange();

    QTimer m_frames;
};
