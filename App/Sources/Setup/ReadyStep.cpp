/*
 * Lays out a painted number disc beside a wrapping label. The constructor sets the text through
 * setText() too, so that the first text and later ones get the same handling by Emphasis.
 */
#include "Setup/ReadyStep.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Emphasis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class NumberDisc : public QWidget
{
public:
    NumberDisc(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse has no outline; the white pen set further down is for the
        // number.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::accentColor());
        painter.drawEllipse(QRectF(rect()));
        QFont font = Brand::Font::callout();
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

} // namespace

ReadyStep::ReadyStep(int number, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Top alignment keeps the disc beside the first line when the text wraps.
    layout->addWidget(new NumberDisc(number, this), 0, Qt::AlignTop);
    m_text = new QLabel(this);
    m_text->setFont(Brand::Font::title3());
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    setText(text);
}

void ReadyStep::setText(const QString &text)
{
    Emphasis::apply(m_text, text);
}
