#include "WindowState.h"

#include "AreaStates.h"

#include "Services/AppAppearance.h"
#include "Store/Defaults.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

namespace {

// Counts the layout requests the application delivers.
class LayoutRequestCounter : public QObject
{
public:
    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// A text view lays its document out a piece at a time, on a timer, after each change of its
// width: the shown ones are laid out to their end now, so that their size and scroll bars are
// what the user sees once the view is still.
void finishTextLayouts()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *text = qobject_cast<QTextEdit *>(widget); text && text->isVisible())
            text->document()->documentLayout()->blockBoundingRect(text->document()->lastBlock());
    }
}

// Where a shown widget stands on the screen, in device pixels of a picture at `scale`.
QRect placeOf(const QWidget *widget, const QPoint &origin, qreal scale)
{
    const QRect place(widget->mapToGlobal(QPoint(0, 0)) - origin, widget->size());
    return QRect((QPointF(place.topLeft()) * scale).toPoint(), (QSizeF(place.size()) * scale).toSize());
}

// A soft shadow under a window standing in front of another.
void paintShadow(QPainter &painter, const QRect &window, qreal scale)
{
    painter.setPen(Qt::NoPen);
    const int depth = qRound(12 * scale);
    for (int step = depth; step > 0; --step) {
        painter.setBrush(QColor(0, 0, 0, 90 / depth));
        painter.drawRoundedRect(QRectF(window).adjusted(-step, -step + depth / 3, step, step + depth / 3), step, step);
    }
}

// The subject in front of the window behind it, as a sheet stands in front of its window.
QImage overItsWindow(QWidget *subject, QWidget *behind)
{
    const QPixmap front = subject->grab();
    const QPixmap back = behind->grab();
    const qreal scale = back.devicePixelRatio();
    const QPoint origin = behind->mapToGlobal(QPoint(0, 0));
    const QRect backPlace = placeOf(behind, origin, scale);
    const QRect frontPlace = placeOf(subject, origin, scale);
    const QRect whole = backPlace.united(frontPlace);
    QImage picture(whole.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-whole.topLeft());
    painter.drawPixmap(backPlace.topLeft(), back);
    // A window with a translucent background (a confirmation) draws its own shape and shadow.
    if (!subject->testAttribute(Qt::WA_TranslucentBackground)) {
        paintShadow(painter, frontPlace, scale);
        // An edge that parts it from the window behind, in the dark appearance too.
        painter.setPen(QPen(QApplication::palette().color(QPalette::Mid), scale));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(frontPlace).adjusted(-0.5 * scale, -0.5 * scale, 0.5 * scale, 0.5 * scale));
    }
    painter.drawPixmap(frontPlace.topLeft(), front);
    painter.end();
    return picture;
}

// The subject at its place on its screen, over the desktop's background, beside a text box
// when it stands by one.
QImage onTheScreen(QWidget *subject, const std::optional<QRect> &caret)
{
    QScreen *screen = subject->screen();
    if (!screen)
        return subject->grab().toImage();
    const QPixmap front = subject->grab();
    const qreal scale = front.devicePixelRatio();
    const QRect area = screen->geometry();
    QImage picture((QSizeF(area.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    const QPalette palette = QApplication::palette();
    picture.fill(palette.color(QPalette::Window).darker(115));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    if (caret) {
        // A text box whose text ends at the caret.
        const QString typed = QStringLiteral("Dear Sam, thanks for");
        const QRect spot = caret->translated(-area.topLeft());
        painter.setFont(QApplication::font());
        const int typedWidth = painter.fontMetrics().horizontalAdvance(typed);
        const QRectF box(spot.left() - typedWidth - 16, spot.top() - 9, 420, spot.height() + 18);
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        painter.setBrush(palette.color(QPalette::Base));
        painter.drawRoundedRect(box, 6, 6);
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(QRectF(box.left() + 12, box.top(), typedWidth + 2, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         typed);
        painter.fillRect(spot, palette.color(QPalette::Text));
    }
    painter.resetTransform();
    painter.drawPixmap(placeOf(subject, area.topLeft(), scale).topLeft(), front);
    painter.end();
    return picture;
}

// Every default as it is stored now, by key.
QMap<QString, QString> storedDefaults()
{
    QMap<QString, QString> stored;
    const QSettings settings(Defaults::shared().fileName(), QSettings::IniFormat);
    for (const QString &key : settings.allKeys())
        stored.insert(key, settings.value(key).toString());
    return stored;
}

// The defaults put back as `before` holds them, but for the appearance, which the pictures and
// checks set around each state.
void putBack(const QMap<QString, QString> &before)
{
    const QMap<QString, QString> now = storedDefaults();
    for (auto key = now.keyBegin(); key != now.keyEnd(); ++key) {
        if (!before.contains(*key) && *key != AppAppearance::defaultsKey)
            Defaults::shared().remove(*key);
    }
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        if (entry.key() != AppAppearance::defaultsKey && now.value(entry.key()) != entry.value())
            Defaults::shared().setString(entry.key(), entry.value());
    }
}

// The state shown, and once it is done with, every default it or the windows changed put back,
// so that the next state starts where this one did.
WindowState puttingBackDefaults(WindowState state)
{
    state.show = [show = std::move(state.show)](AppDelegate &delegate) {
        const QMap<QString, QString> before = storedDefaults();
        ShownState shown = show(delegate);
        // Released last, after the state's own clean-ups.
        shown.held.insert(shown.held.begin(), std::shared_ptr<void>(nullptr, [before](void *) { putBack(before); }));
        return shown;
    };
    return state;
}

} // namespace

QImage WindowStates::picture(const ShownState &state)
{
    QWidget *subject = state.subject();
    if (!subject)
        return QImage();
    switch (state.frame) {
    case ShownState::Frame::alone:
        break;
    case ShownState::Frame::overItsWindow:
        if (state.windows.size() > 1 && state.windows.at(1) && state.windows.at(1)->isVisible())
            return overItsWindow(subject, state.windows.at(1));
        break;
    case ShownState::Frame::onTheScreen:
        return onTheScreen(subject, state.caret);
    }
    return subject->grab().toImage();
}

ShownState::~ShownState()
{
    while (!held.empty())
        held.pop_back();
}

void ShownState::adopt(ShownState &&other)
{
    windows += other.windows;
    if (other.part)
        part = other.part;
    if (other.sheet)
        sheet = other.sheet;
    if (other.again)
        again = std::move(other.again);
    if (other.frame != Frame::alone) {
        frame = other.frame;
        caret = other.caret;
    }
    for (std::shared_ptr<void> &object : other.held)
        held.push_back(std::move(object));
    other.held.clear();
}

void ShownState::onDone(std::function<void()> undo)
{
    held.push_back(std::shared_ptr<void>(nullptr, [undo = std::move(undo)](void *) { undo(); }));
}

QList<WindowState> WindowStates::all()
{
    QList<WindowState> states;
    for (const auto &area : {setupStates, pagesStates, settingsStates, helpStates, shellStates, surfacesStates,
                             shareStates}) {
        for (const WindowState &state : area())
            states += puttingBackDefaults(state);
    }
    return states;
}

void WindowStates::settleLayouts()
{
    LayoutRequestCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int round = 0; round < 50; ++round) {
        counter.count = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Pages replaced by a switch go now, not at some later turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        finishTextLayouts();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.count == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

bool WindowStates::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool WindowStates::waitShown(QWidget *window)
{
    if (!window)
        return false;
    const bool shown = waitFor([window] {
        QWindow *handle = window->windowHandle();
        return window->isVisible() && handle && handle->isExposed();
    });
    settleLayouts();
    return shown;
}
