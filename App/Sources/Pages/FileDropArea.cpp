/*
 * Shows the invitation to drop files and passes a drop on without looking at what it holds. The
 * constructor builds the column of symbol, texts, button and warning. The drag handlers switch
 * m_targeted, and paintEvent() reads it to choose between the faint outline and the lit, filled
 * box. A click on the button is not handled here; it is left to whoever connects to
 * chooseButton().
 */
#include "Pages/FileDropArea.h"

#include "Pages/GlyphLabel.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/TextTone.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

FileDropArea::FileDropArea(QWidget *parent)
    : QWidget(parent)
{
    // A widget gets no drag and drop events unless it asks for them.
    setAcceptDrops(true);
    setAccessibleName(accessibleLabel());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(12);

    column->addWidget(new GlyphLabel(QStringLiteral("waveform.badge.plus"), QPalette::Link, 38, this), 0,
                      Qt::AlignHCenter);

    auto *heading = new QLabel(title(), this);
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = Brand::Font::stepTitle();
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);

    auto *text = new QLabel(detail(), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setFont(Brand::Font::callout());
    TextTone::apply(text, TextTone::Secondary);
    column->addWidget(text);

    m_choose = new QPushButton(QStringLiteral("Choose Files…"), this);
    m_choose->setToolTip(QStringLiteral("Pick one or more audio or video files"));
    m_choose->setDefault(true);
    m_choose->setMinimumHeight(32);
    m_choose->setProperty("controlSize", QStringLiteral("large"));
    BrandStyle::makeProminent(m_choose);
    column->addWidget(m_choose, 0, Qt::AlignHCenter);

    // Nothing in this class shows or hides the warning once it is made, so the user of the drop
    // area has to do that through modelWarning().
    m_warning = new QLabel(modelMissingText(), this);
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    m_warning->setAlignment(Qt::AlignHCenter);
    m_warning->setFont(Brand::Font::callout());
    TextTone::apply(m_warning, TextTone::Warning);
    column->addWidget(m_warning);
}

QString FileDropArea::title()
{
    return QStringLiteral("Drop audio files here");
}

QString FileDropArea::detail()
{
    return QStringLiteral("m4a, mp3, wav, aac, or flac, or a video’s sound, or a recording dragged straight out of "
                          "another app. Wendlow turns each one into plain text on this computer. Nothing is uploaded.");
}

QString FileDropArea::modelMissingText()
{
    return FileTranscriptionQueue::modelMissingMessage();
}

QString FileDropArea::accessibleLabel()
{
    return QStringLiteral("Drop area for audio files");
}

// Repaints only when the state really changes. update() just schedules the painting, so the drag
// handlers return at once.
void FileDropArea::setTargeted(bool targeted)
{
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
}

void FileDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting the enter event is what makes Qt deliver the moves and the drop that follow. The
    // kind of data is not checked, so sorting out unusable content falls to the receiver of
    // dropped().
    event->acceptProposedAction();
    setTargeted(true);
}

void FileDropArea::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void FileDropArea::dropEvent(QDropEvent *event)
{
    // A drop ends the drag without a leave event, so the highlight has to be taken away here as
    // well.
    setTargeted(false);
    event->acceptProposedAction();
    // The data belongs to the drag, not to this widget. A receiver has to read or copy it before
    // it returns, and a queued connection would run too late.
    Q_EMIT dropped(event->mimeData());
}

void FileDropArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 2 wide paints 1 to each side of the path, so an inset of 1 keeps the whole outline
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 16, 16);
    if (m_targeted) {
        QColor fill = Brand::accentColor();
        fill.setAlphaF(0.14f);
        painter.fillPath(shape, fill);
    }
    QColor line = m_targeted ? palette().color(QPalette::Link) : palette().color(QPalette::PlaceholderText);
    // setAlphaF() replaces the alpha the palette colour came with instead of scaling it, so the
    // idle outline is half opaque whatever the palette holds.
    if (!m_targeted)
        line.setAlphaF(0.5f);
    QPen pen(line, 2);
    pen.setDashPattern({4, 3}); // 8 on, 6 off at a width of 2
    painter.setPen(pen);
    painter.drawPath(shape);
}
