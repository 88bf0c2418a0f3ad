/*
 * Paints the setup window's header by hand: the band, the mark with its shadow, an optional step
 * counter, and the title with the tagline under it. The counter is measured first, because its
 * width decides how much room the texts have before they are cut with an ellipsis. Right-to-left
 * layouts mirror the whole arrangement. The size hints use the same insets and text heights as the
 * painting, so the two must change together.
 */
#include "Setup/OnboardingBrandHeader.h"

#include "Surfaces/Brand.h"
#include "Surfaces/BrandBand.h"
#include "Surfaces/SoftShadow.h"
#include "Surfaces/WendlowMarkView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// Insets of the content on the band; the top one stands in for the title bar the band runs
// under on other desktops.
constexpr int sideInset = 28;
constexpr int topInset = 20;
constexpr int bottomInset = 18;
constexpr int markSide = 48;
constexpr int gap = 14;

QFont counterFont()
{
    QFont font = Brand::Font::body();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

OnboardingBrandHeader::OnboardingBrandHeader(const QString &title, int currentStep, int totalSteps, QWidget *parent)
    : QWidget(parent), m_title(title), m_currentStep(currentStep), m_totalSteps(totalSteps)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The texts are only painted, with no labels behind them, so the accessible name has to carry
    // all of them.
    QString spoken = title + QStringLiteral(". ") + tagline();
    if (const auto counter = counterText())
        spoken += QLatin1Char(' ') + *counter;
    setAccessibleName(spoken);
}

std::optional<QString> OnboardingBrandHeader::counterText(int currentStep, int totalSteps)
{
    if (totalSteps < 1)
        return std::nullopt;
    // The step is held to the total: step 5 of 4 reads "Step 4 of 4". With a total below 1 there
    // is no counter at all.
    return QStringLiteral("Step %1 of %2").arg(qMin(currentStep, totalSteps)).arg(totalSteps);
}

QString OnboardingBrandHeader::tagline()
{
    return QStringLiteral("Your spoken words, written right.");
}

QSize OnboardingBrandHeader::sizeHint() const
{
    // The 3 is the space between title and tagline, and has to match the one in paintEvent().
    const int texts = QFontMetrics(Brand::Font::hero()).height() + 3 + QFontMetrics(Brand::Font::callout()).height();
    return {sideInset * 2 + markSide + gap + QFontMetrics(Brand::Font::hero()).horizontalAdvance(m_title),
            topInset + qMax(markSide, texts) + bottomInset};
}

QSize OnboardingBrandHeader::minimumSizeHint() const
{
    // The width may shrink to little more than the mark, since the texts are shortened when
    // painted; the height does not give way.
    return {sideInset * 2 + markSide, sizeHint().height()};
}

void OnboardingBrandHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    BrandBand::paint(painter, rect(), rtl);

    const QRect content = rect().adjusted(sideInset, topInset, -sideInset, -bottomInset);
    const int middle = content.center().y();

    // The mark with its soft shadow.
    QRectF mark(rtl ? content.right() + 1 - markSide : content.left(), middle - markSide / 2.0, markSide, markSide);
    // The shadow is cast by a plain circle, 40 across within the 48 of the mark, and set 6 from
    // the top but 4 from the sides.
    QPainterPath markShape;
    markShape.addEllipse(QRectF(4, 6, markSide - 8, markSide - 8));
    painter.setOpacity(0.20);
    // The shadow image is 3 larger on each side so that the blur is not cut off. Drawing it 3 up
    // and left puts the circle back in place, and the 1 lets it fall slightly below the mark.
    painter.drawImage(mark.topLeft() + QPointF(-3, -3 + 1),
                      SoftShadow::of(markShape.translated(3, 3), QSize(markSide + 6, markSide + 6), 3, Qt::black));
    // Without this reset, everything painted after the shadow would also be at 20 percent.
    painter.setOpacity(1.0);
    WendlowMarkView::paint(painter, mark, WendlowMarkView::Style::glyph());

    // The counter capsule at the trailing edge.
    int counterWidth = 0;
    if (const auto counter = counterText()) {
        const QFontMetrics metrics(counterFont());
        const QSize capsule(metrics.horizontalAdvance(*counter) + 24, metrics.height() + 12);
        // Stays 0 when there is no counter, which the text layout below takes as no room to leave.
        counterWidth = capsule.width();
        // QRect::right() is the last pixel inside, hence the + 1. Content from 28 with a width of
        // 544 has right() 571, so a capsule of 100 starts at 472 and ends flush with the edge.
        const QRectF box(rtl ? content.left() : content.right() + 1 - capsule.width(), middle - capsule.height() / 2.0,
                         capsule.width(), capsule.height());
        QPainterPath shape;
        shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(shape, QColor(255, 255, 255, int(255 * 0.16)));
        painter.setFont(counterFont());
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, *counter);
    }

    // Heading and tagline.
    const QFontMetrics heroMetrics(Brand::Font::hero());
    const QFontMetrics taglineMetrics(Brand::Font::callout());
    const int textsHeight = heroMetrics.height() + 3 + taglineMetrics.height();
    // From right to left the counter stands on the left, so the texts begin after it; otherwise
    // they begin after the mark.
    const int textsLeft = rtl ? content.left() + (counterWidth ? counterWidth + gap : 0) : content.left() + markSide + gap;
    // Of a content width of 544, the mark and its gap leave 482; a counter of 100 with its gap
    // leaves 368.
    const int textsWidth = content.width() - markSide - gap - (counterWidth ? counterWidth + gap : 0);
    const QRect heading(textsLeft, middle - textsHeight / 2, textsWidth, heroMetrics.height());
    const Qt::Alignment leading = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.setFont(Brand::Font::hero());
    painter.setPen(Qt::white);
    painter.drawText(heading, leading, heroMetrics.elidedText(m_title, Qt::ElideRight, textsWidth));
    painter.setFont(Brand::Font::callout());
    painter.setPen(QColor(255, 255, 255, int(255 * 0.85)));
    // The title's box is moved below itself and its bottom edge corrected to the tagline's height.
    // With heights of 30 and 18 it moves down by 33 and loses 12.
    painter.drawText(heading.translated(0, heroMetrics.height() + 3).adjusted(0, 0, 0, taglineMetrics.height() - heroMetrics.height()),
                     leading, taglineMetrics.elidedText(tagline(), Qt::ElideRight, textsWidth));
}
