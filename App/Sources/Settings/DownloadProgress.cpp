/*
 * Shows a download as a bar with a caption of percent and time left, both updated from a fraction
 * between 0 and 1 by setProgress().
 */
#include "Settings/DownloadProgress.h"

#include "Surfaces/Brand.h"
#include "Surfaces/ProgressBar.h"
#include "Surfaces/TextTone.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

DownloadProgress::DownloadProgress(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_bar = new ProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setFixedWidth(120);
    column->addWidget(m_bar, 0, Qt::AlignRight);
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(Brand::Font::subheadline());
    TextTone::apply(m_caption, TextTone::Secondary);
    column->addWidget(m_caption, 0, Qt::AlignRight);
}

int DownloadProgress::percent(double fraction)
{
    // Written as a negation so that NaN, for which each comparison is false, also gives 0 and
    // never reaches the conversion to int.
    if (!(fraction > 0))
        return 0;
    // A tiny allowance keeps 0.29 at 29 despite its binary form; 0.999 stays 99.
    return std::clamp(int(std::floor(fraction * 100 + 1e-9)), 0, 100);
}

QString DownloadProgress::captionText(double fraction, const QString &timeLeft)
{
    return QString::number(percent(fraction)) + QStringLiteral("% · ") + timeLeft;
}

// The bar rounds to thousandths while the caption rounds down to whole percent: 0.4567 sets the
// bar to 457 and the caption to 45%. The bar's accessible name repeats the caption.
void DownloadProgress::setProgress(double fraction, const QString &timeLeft)
{
    m_bar->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
    m_caption->setText(captionText(fraction, timeLeft));
    m_bar->setAccessibleName(m_caption->text());
}
