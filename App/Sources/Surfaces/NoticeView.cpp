/*
 * Builds, sizes and paints the strip of one notice. The constructor puts the mark, the label and
 * the buttons in a single row, fixes the label's width and then calls fitTo() without a real
 * limit; a caller may call fitTo() again with one, and it starts from the whole m_message each
 * time. The buttons only run the functions handed in, so hiding or deleting the view is left to
 * those. Every resize cuts the window to the same rounded shape that paintEvent() fills.
 */
#include "Surfaces/NoticeView.h"

#include "Surfaces/Brand.h"
#include "Surfaces/FloatingPanel.h"
#include "Surfaces/WendlowMarkView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>

namespace {

// The close button: a faint circle with a white cross.
class CloseButton : public QPushButton
{
public:
    explicit CloseButton(QWidget *parent)
        : QPushButton(parent)
    {
        // labelWidth() and heightFor() count on this 24 as a plain number, so they must change
        // with it.
        setFixedSize(24, 24);
        setFlat(true);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 31));
        painter.drawEllipse(rect());
        QPen pen(QColor(255, 255, 255, 204), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The centre is taken from a QRectF, which gives 12 for a side of 24; QRect::center()
        // would round down to 11 and set the cross off centre.
        const QPointF c = QRectF(rect()).center();
        const double arm = 3.6;
        painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
        painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
    }
};

QPainterPath stripShape(const QRect &rect)
{
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect), 12, 12);
    return strip;
}

// Breaks the text into lines as wide as the label and joins them again without line breaks,
// leaving the label to wrap them. With maxLines 3, the first two lines are kept as laid out and
// the third gets all the text that remains, shortened to one width.
QString elided(const QString &text, const QFont &font, int width, int maxLines)
{
    if (maxLines < 1)
        maxLines = 1;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString result;
    for (int line = 0; line < maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        // The text is used up before the last allowed line, so it comes back whole.
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        const QString piece = text.mid(textLine.textStart(), textLine.textLength());
        if (line == maxLines - 1) {
            // Takes everything from this line's start, not just the part that fits: elidedText()
            // adds its "…" only to a text wider than the width.
            const QString rest = text.mid(textLine.textStart());
            result += QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
        } else {
            result += piece;
        }
    }
    layout.endLayout();
    return result;
}

} // namespace

NoticeView::NoticeView(const QString &message, std::optional<Action> action, std::function<void()> close,
                       QWidget *parent)
    : QWidget(parent)
    , m_message(message)
{
    FloatingPanel::configure(this, false);
    setFixedWidth(fixedWidth);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    auto *mark = new WendlowMarkView(WendlowMarkView::Style::glyph(), this);
    mark->setFixedSize(24, 24);
    row->addWidget(mark, 0, Qt::AlignVCenter);

    m_label = new QLabel(message, this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Brand::Font::body());
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_label, 1, Qt::AlignVCenter);

    if (action) {
        m_actionButton = new QPushButton(action->label, this);
        QFont font = Brand::Font::callout();
        font.setWeight(QFont::DemiBold);
        m_actionButton->setFont(font);
        m_actionButton->setFocusPolicy(Qt::NoFocus);
        m_actionButton->setCursor(Qt::PointingHandCursor);
        const int height = QFontMetrics(font).height() + 10;
        m_actionButton->setFixedHeight(height);
        m_actionButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QColor blue = Brand::blue();
        m_actionButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                                     " border-radius: %2px; padding: 5px 10px; }")
                                          .arg(blue.name())
                                          .arg(height / 2));
        // Measured after the font and the style sheet are set, since both change the size hint;
        // labelWidth() subtracts the same hint.
        m_actionButton->setMinimumWidth(m_actionButton->sizeHint().width());
        // The function is copied into the lambda because the action parameter is gone once the
        // constructor returns. An empty one is skipped, as calling it would throw.
        connect(m_actionButton, &QPushButton::clicked, this, [run = action->run] {
            if (run)
                run();
        });
        row->addWidget(m_actionButton, 0, Qt::AlignVCenter);
    }

    m_closeButton = new CloseButton(this);
    connect(m_closeButton, &QPushButton::clicked, this, [close] {
        if (close)
            close();
    });
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    // Must come after the action button is made: labelWidth() leaves room for it only when
    // m_actionButton is set.
    m_label->setFixedWidth(labelWidth());
    fitTo(QWIDGETSIZE_MAX);
}

// Without an action the label gets 360; with a button whose hint is 90 wide it gets 360 - 90 - 12
// = 258.
int NoticeView::labelWidth() const
{
    // 460 less the paddings (14 + 14), the glyph (24), the close button (24), the spacings
    // (12 each) and the action button when there is one.
    int width = fixedWidth - 28 - 24 - 12 - 12 - 24;
    if (m_actionButton)
        width -= m_actionButton->sizeHint().width() + 12;
    return width;
}

// Measures the text wrapped at the label's width in a rectangle too tall to matter. The tallest of
// text, glyph and action button counts, plus the row's margins of 10 above and below: a text 51
// high gives 71.
int NoticeView::heightFor(const QString &text) const
{
    const int textHeight = QFontMetrics(m_label->font())
                               .boundingRect(QRect(0, 0, labelWidth(), 100000), Qt::TextWordWrap, text)
                               .height();
    int content = std::max(24, textHeight);
    if (m_actionButton)
        content = std::max(content, m_actionButton->height());
    return content + 20;
}

void NoticeView::fitTo(int maxHeight)
{
    QString text = m_message;
    if (heightFor(text) > maxHeight) {
        const QFontMetrics metrics(m_label->font());
        // With maxHeight 100 and a line spacing of 17, (100 - 20) / 17 leaves 4 lines. At least
        // one line stays, however small the limit.
        const int lines = std::max(1, (maxHeight - 20) / std::max(1, metrics.lineSpacing()));
        text = elided(m_message, m_label->font(), labelWidth(), lines);
    }
    m_label->setText(text);
    // 44 is the 24 of the glyph plus the margins of 20, so a smaller limit, say 30, still gives a
    // strip 44 high.
    setFixedHeight(std::min(heightFor(text), std::max(maxHeight, 44)));
}

void NoticeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(stripShape(rect()), QColor(0, 0, 0, 224));
}

void NoticeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The shape depends on the size, so it is set anew whenever fitTo() changes the height.
    FloatingPanel::applyShape(this, stripShape(rect()));
}

// Moving on to one of the buttons sends the strip no leave event, as they are its children, so the
// flag stays set over them.
void NoticeView::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    QWidget::enterEvent(event);
}

void NoticeView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    QWidget::leaveEvent(event);
}
