/*
 * Shows one of two states in a single row, chosen by display() from the stage it is given: a bar
 * with text and perhaps a cancel button, or a turning arc with a sentence. The widgets are made
 * once and then only shown, hidden and given new stretch. The arc's timer follows its visibility,
 * so it does not tick while the bar is shown.
 */
#include "Setup/ModelProgress.h"

#include "Setup/SpeechModelStepModel.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ProgressBar.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/TextTone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// A small indeterminate spinner: a turning arc while shown (still under Reduce Motion).
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Steps of 30 degrees every 50 ms make a full turn in 12 ticks, or 0.6 s.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // Without the timer the arc is still painted, at the angle it last had.
        if (!ReduceMotion::isOn())
            m_timer.start();
    }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = palette().color(QPalette::Text);
        track.setAlphaF(0.15f);
        // The pen is 2 wide and centred on the ring, so it reaches 1 pixel outside it; the inset
        // of 2 keeps that within the widget.
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(track, 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise when positive. The minus sign
        // makes the arc turn clockwise; its length is 100 degrees.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

ModelProgress::ModelProgress(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_spinner = new Spinner(this);
    layout->addWidget(m_spinner);
    m_bar = new ProgressBar(this);
    // A thousand steps let the bar move by tenths of a percent.
    m_bar->setRange(0, 1000);
    layout->addWidget(m_bar, 1);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Brand::Font::callout());
    TextTone::apply(m_text, TextTone::Secondary);
    m_text->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(m_text);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setProperty("controlSize", QStringLiteral("large"));
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &ModelProgress::cancel);
}

void ModelProgress::display(const Transcriber::DownloadStage &stage, const QString &timeLeft, bool canCancel)
{
    const bool downloading = stage.kind == Transcriber::DownloadStage::downloading;
    layout()->setSpacing(downloading ? 12 : 8);
    m_spinner->setVisible(!downloading);
    m_bar->setVisible(downloading);
    m_cancel->setVisible(downloading && canCancel);
    if (downloading) {
        // A fraction of 0.4567 gives 456, and 1.2 is held at 1000.
        m_bar->setValue(int(qBound(0.0, stage.fraction, 1.0) * 1000));
        m_text->setText(SpeechModelStepModel::progressText(stage.fraction, timeLeft));
        // The cast holds because the constructor installs a QHBoxLayout. With no stretch on the
        // text, the bar takes the spare width.
        static_cast<QBoxLayout *>(layout())->setStretchFactor(m_text, 0);
    } else {
        m_text->setText(SpeechModelStepModel::preparingText());
        // The bar is hidden now, so the text takes the width and has room to wrap.
        static_cast<QBoxLayout *>(layout())->setStretchFactor(m_text, 1);
    }
    m_text->setWordWrap(!downloading);
}
