/*
 * Gives a widget's text a named tone and keeps it right when the palette changes. apply() stores
 * the tone as a dynamic property and attaches one Follower, an event filter that works out the
 * shade again from the application's palette. clear() removes both and hands the text colours back
 * to inheritance.
 */
#include "Surfaces/TextTone.h"

#include "Surfaces/Brand.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace TextTone {

namespace {

const char *toneProperty = "wendlowTextTone";
const QPalette::ColorRole textRoles[] = {QPalette::WindowText, QPalette::ButtonText, QPalette::Text};

// Sets the widget's text roles to the tone of the appearance now; a palette change that
// comes from the application (a switch of appearance) sets them again.
class Follower : public QObject
{
public:
    // The widget is the parent, so the follower is deleted along with it.
    explicit Follower(QWidget *widget) : QObject(widget)
    {
        setObjectName(name());
        widget->installEventFilter(this);
    }

    // Found by name: a widget has other plain QObject children (a rich-text label's text
    // control), and this class has no meta-object of its own for a cast.
    static Follower *of(QWidget *widget)
    {
        return dynamic_cast<Follower *>(widget->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    static void paint(QWidget *widget)
    {
        const QVariant tone = widget->property(toneProperty);
        if (!tone.isValid())
            return;
        const QColor shade = color(Tone(tone.toInt()), isDark(QApplication::palette()));
        // setPalette() below sends another PaletteChange, which comes back here through the
        // filter; this check ends the loop. The colour must also be set explicitly, since an equal
        // inherited one could change later.
        if (widget->palette().color(QPalette::Active, QPalette::WindowText) == shade
            && widget->palette().isBrushSet(QPalette::Active, QPalette::WindowText))
            return;
        QPalette palette = widget->palette();
        for (const QPalette::ColorRole role : textRoles) {
            // The Disabled group is left alone, so disabled text keeps its usual look.
            palette.setColor(QPalette::Active, role, shade);
            palette.setColor(QPalette::Inactive, role, shade);
        }
        widget->setPalette(palette);
    }

protected:
    static QString name() { return QStringLiteral("wendlowTextToneFollower"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
            paint(static_cast<QWidget *>(watched));
        // The event is only observed; the widget still has to handle it.
        return false;
    }
};

} // namespace

QColor color(Tone tone, bool dark)
{
    switch (tone) {
    case Secondary:
        return Brand::hex(dark ? 0xA3A4AB : 0x5E5E66);
    case Link:
        return Brand::brandText(dark);
    case Success:
        return Brand::hex(dark ? 0x4FD27B : 0x18692D);
    case Warning:
        return Brand::hex(dark ? 0xFFB340 : 0x9A4A00);
    case Danger:
        return Brand::hex(dark ? 0xFF8A80 : 0xB02219);
    }
    // Reached only by a value outside the enum, and gives an invalid colour.
    return {};
}

QColor color(Tone tone)
{
    return color(tone, isDark(QApplication::palette()));
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

void apply(QWidget *widget, Tone tone)
{
    // The property must be stored before Follower::paint() reads it. A second call replaces the
    // tone and reuses the follower.
    widget->setProperty(toneProperty, int(tone));
    widget->setForegroundRole(QPalette::NoRole);
    if (!Follower::of(widget))
        new Follower(widget);
    Follower::paint(widget);
}

void clear(QWidget *widget)
{
    // The follower goes first, so that the palette change below cannot bring the tone back.
    delete Follower::of(widget);
    widget->setProperty(toneProperty, QVariant());
    widget->setForegroundRole(QPalette::NoRole);
    QPalette palette = widget->palette();
    const QPalette parent = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette(widget);
    for (const QPalette::ColorRole role : textRoles) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, role, parent.color(group, role));
            // The mask has one bit per group and role; Active with WindowText is bit 0. setColor()
            // sets the bit, so it is cleared afterwards, and the role then follows the parent
            // again.
            const int bit = int(group) * int(QPalette::NColorRoles) + int(role);
            palette.setResolveMask(palette.resolveMask() & ~(QPalette::ResolveMask(1) << bit));
        }
    }
    widget->setPalette(palette);
}

} // namespace TextTone
