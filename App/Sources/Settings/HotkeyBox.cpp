/*
 * Mirrors the hotkey controller in a painted field with two labels under it. A click goes to the
 * controller and changes nothing here; the controller's changed signal then leads to refresh,
 * which reads the whole state again and hands it to the field. The field keeps a little state of
 * its own for the space bar, which is both a key that can be recorded and the key that presses a
 * focused button.
 */
#include "Settings/HotkeyBox.h"

#include "HotkeyKit/Hotkey.h"
#include "HotkeyKit/HotkeyController.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/PaintedText.h"
#include "Surfaces/TextTone.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The box itself: a rounded field with the hotkey's name, drawn without the button look. It is
// as wide as the widest of its texts (the name and the recording prompt), and never narrower
// than the width it is given, so it keeps its width while it records.
class HotkeyField : public QAbstractButton, public PaintedText
{
public:
    explicit HotkeyField(QWidget *parent) : QAbstractButton(parent)
    {
        QFont font = Brand::Font::body();
        font.setWeight(QFont::Medium);
        setFont(font);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // What was seen of the space bar is forgotten only when idle turns into recording. A refresh
    // in the middle of a recording calls this with true again and must keep it.
    void setRecording(bool recording)
    {
        if (recording && !m_recording)
            m_spaceSeenWhileRecording = false;
        m_recording = recording;
        updateGeometry();
        update();
    }
    // The hotkey has just become the space bar: its own press may still be on its way here.
    void guardSpace() { m_ignoreNextSpace = !m_spaceSeenWhileRecording; }
    // The name is never painted itself, it only counts towards the width: the painted string is
    // text(), which is the prompt while recording.
    void setName(const QString &name)
    {
        if (name == m_name)
            return;
        m_name = name;
        updateGeometry();
    }
    void setLeastWidth(int width)
    {
        m_leastWidth = width;
        updateGeometry();
    }

    // The widest text plus 12 pixels of padding on each side, or the least width if that is more.
    // With the least width at 150, a text of 180 pixels gives 204 and one of 100 gives 150.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        int widest = m_leastWidth;
        for (const QString &shown : {text(), m_name, HotkeyBox::recordingText()})
            widest = qMax(widest, metrics.horizontalAdvance(shown) + 2 * 12);
        return {widest, qMax(BrandStyle::fieldHeight, metrics.height() + 10)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Has to report the same text, rectangle, font and colour that paintEvent draws.
    QList<PaintedTextRun> paintedText() const override { return {{text(), textRect(), font(), textColour()}}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side: the pen is one pixel wide and centred on the path, so the
        // line fills whole pixels and none of it is cut off at the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = 8;
        QPainterPath shape;
        shape.addRoundedRect(frame, radius, radius);
        painter.fillPath(shape, palette().color(QPalette::Base));
        QColor border = Brand::accentColor();
        if (!m_recording) {
            border = palette().color(QPalette::Text);
            border.setAlphaF(0.15f);
        }
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
        // The focus ring lies 2 pixels inside the border, with a radius smaller by the same 2 so
        // that the curves stay parallel. While recording, the accent border stands alone.
        if (hasFocus() && !m_recording) {
            painter.setPen(QPen(Brand::brandText(TextTone::isDark(palette())), 1.5));
            painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
        }
        painter.setPen(textColour());
        painter.drawText(textRect(), Qt::AlignCenter, text());
    }

    // While recording, every key belongs to the recorder. The space bar that a recording has
    // just taken as the new hotkey may reach this field after the recording ended (the listener
    // and the window read different connections): it must not start a recording again.
    void keyPressEvent(QKeyEvent *event) override
    {
        // A space press that arrives during the recording is noted here. If space then becomes the
        // hotkey, guardSpace finds that its press has already come and leaves the next one alone.
        if (m_recording) {
            if (event->key() == Qt::Key_Space)
                m_spaceSeenWhileRecording = true;
            event->accept();
            return;
        }
        // The exchange uses the guard up, so one press of space is swallowed and the one after it
        // clicks as usual. It runs only for the space bar: another key in between leaves the guard
        // set.
        if (event->key() == Qt::Key_Space && std::exchange(m_ignoreNextSpace, false)) {
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // The base class clicks when space is released after a press it has seen. A release during a
    // recording is kept from it, so that it can't click the field and cancel the recording.
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (m_recording) {
            event->accept();
            return;
        }
        QAbstractButton::keyReleaseEvent(event);
    }

private:
    QColor textColour() const { return palette().color(m_recording ? QPalette::Link : QPalette::Text); }
    QRect textRect() const { return rect().adjusted(12, 0, -12, 0); }
    QString m_name;
    int m_leastWidth = 150;
    bool m_recording = false;
    bool m_spaceSeenWhileRecording = false;
    bool m_ignoreNextSpace = false;
};

// Plain text keeps a message from being read as markup, and the wrap within 240 pixels makes a
// long one grow downwards instead of widening the column.
QLabel *trailingLabel(TextTone::Tone tone, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setFont(Brand::Font::callout());
    label->setMaximumWidth(240);
    TextTone::apply(label, tone);
    return label;
}

// Counted as Hotkey counts keys, not as Qt does: Qt::Key_Space is 32, so the two must not be
// compared.
constexpr quint16 spaceKeyCode = 49;

} // namespace

// The notice has a fixed text, and refresh only shows or hides it. The refresh at the end fills
// the box from the controller's present state, before any signal has come.
HotkeyBox::HotkeyBox(HotkeyController &hotkeys, QWidget *parent)
    : QWidget(parent), m_hotkeys(hotkeys)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_box = new HotkeyField(this);
    layout->addWidget(m_box, 0, Qt::AlignRight);
    m_warning = trailingLabel(TextTone::Warning, this);
    layout->addWidget(m_warning, 0, Qt::AlignRight);
    m_notice = trailingLabel(TextTone::Warning, this);
    m_notice->setText(needsX11Text());
    layout->addWidget(m_notice, 0, Qt::AlignRight);

    connect(m_box, &QAbstractButton::clicked, this, [this] { m_hotkeys.recordNewHotkey(); });
    connect(&m_hotkeys, &HotkeyController::changed, this, &HotkeyBox::refresh);
    refresh();
}

// The cast holds because m_box is only ever given a HotkeyField, a type the header can't name.
void HotkeyBox::setFieldWidth(int width)
{
    static_cast<HotkeyField *>(m_box)->setLeastWidth(width);
}

void HotkeyBox::refresh()
{
    auto *field = static_cast<HotkeyField *>(m_box);
    const bool recording = m_hotkeys.isRecording();
    const Hotkey hotkey = m_hotkeys.hotkey();
    // Guards only a change to space that happens while the box exists. On the first refresh
    // m_shown is empty, so a hotkey that was space all along sets no guard. This comes before
    // setRecording, which may clear the record of space that guardSpace reads.
    if (m_shown && !(*m_shown == hotkey) && hotkey == Hotkey::key(spaceKeyCode))
        field->guardSpace();
    m_shown = hotkey;
    field->setName(hotkey.displayName());
    field->setText(recording ? recordingText() : hotkey.displayName());
    field->setRecording(recording);
    field->setAccessibleName(accessibleName(recording, hotkey));
    field->setAccessibleDescription(accessibleHint(recording));
    field->setToolTip(QString());

    // The warning is about the hotkey in force, so it steps aside while a new one is being
    // recorded.
    const auto warning = m_hotkeys.shortcutWarning();
    m_warning->setText(warning.value_or(QString()));
    m_warning->setVisible(warning && !recording);
    m_notice->setVisible(m_hotkeys.recordingNeedsAccessibility());
}

QString HotkeyBox::recordingText()
{
    return QStringLiteral("Press a new hotkey (Esc to cancel)");
}

// While recording, the name spoken is that of the old hotkey, the one Esc keeps.
QString HotkeyBox::accessibleName(bool recording, const Hotkey &hotkey)
{
    return recording ? QStringLiteral("Press the new hotkey, or Esc to keep ") + hotkey.displayName()
                     : QStringLiteral("Hotkey, ") + hotkey.displayName();
}

QString HotkeyBox::accessibleHint(bool recording)
{
    return recording ? QStringLiteral("Press again to keep your hotkey") : QStringLiteral("Press to record a new hotkey");
}

QString HotkeyBox::needsX11Text()
{
    return QStringLiteral("Wendlow needs an X11 session to hear the new key. Log in with an X11 session, "
                          "then open Wendlow again.");
}
