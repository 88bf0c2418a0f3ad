#include "Pages/MarkedText.h"

#include "Surfaces/Brand.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

MarkedText::MarkedText(int maxLines, QWidget *parent)
    : QTextEdit(parent), m_maxLines(maxLines)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFont(Brand::Font::body());
    document()->setDocumentMargin(0);
    // No fill of its own: the row shows through. (A style sheet would do the same, at a cost
    // every row of the History pays.)
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    setInteractive(true);
}

QTextCharFormat MarkedText::markFormat()
{
    QTextCharFormat format;
    format.setBackground(QColor::fromRgbF(1, 1, 0, 0.8f));
    format.setForeground(Qt::black);
    format.setFontWeight(QFont::DemiBold);
    return format;
}

void MarkedText::setMarkedText(const QString &text, const QList<Mark> &marks)
{
    if (text == toPlainText() && marks == m_marks)
        return;
    m_marks = marks;
    setPlainText(text);
    QTextCursor cursor(document());
    for (const Mark &mark : marks) {
        cursor.setPosition(int(mark.start));
        cursor.setPosition(int(mark.start + mark.length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(markFormat());
    }
    updateGeometry();
}

void MarkedText::setInteractive(bool interactive)
{
    setTextInteractionFlags(interactive ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                        : Qt::NoTextInteraction);
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setFocusPolicy(interactive ? Qt::ClickFocus : Qt::NoFocus);
    viewport()->setCursor(interactive ? Qt::IBeamCursor : Qt::ArrowCursor);
}

int MarkedText::heightForWidth(int width) const
{
    // Measured on a copy: the shown document's layout follows the view's own width, and may
    // not yet have caught up with a width set on it here (a row measured first at a narrow
    // width then kept the lines of that width, and stayed taller than the rows under it).
    const std::unique_ptr<QTextDocument> doc(document()->clone());
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    doc->setTextWidth(qMax(1, width - contentsMargins().left() - contentsMargins().right()));
    // The bottom of the last line shown: the lines of every block, up to the limit.
    qreal bottom = 0;
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid() && lines < m_maxLines; block = block.next()) {
        const QRectF box = doc->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount() && lines < m_maxLines; ++i, ++lines) {
            const QTextLine line = layout->lineAt(i);
            bottom = box.top() + line.y() + line.height();
        }
    }
    if (lines == 0)
        bottom = fontMetrics().lineSpacing();
    return int(std::ceil(bottom)) + margins;
}

QSize MarkedText::sizeHint() const
{
    const int width = qMax(100, this->width());
    return {width, heightForWidth(width)};
}

QSize MarkedText::minimumSizeHint() const
{
    return {40, fontMetrics().lineSpacing()};
}

void MarkedText::wheelEvent(QWheelEvent *event)
{
    // The list scrolls, not the few lines of one text.
    event->ignore();
}

void MarkedText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    verticalScrollBar()->setValue(0);
}

void MarkedText::contextMenuEvent(QContextMenuEvent *event)
{
    event->ignore();
}
