/*
 * Combines the stored appearance and the portal's colour scheme into one dark flag and sets the
 * application palette by it. start() sets style and font, reads the portal, then subscribes to
 * both sources; from then on a change of either ends in apply(), which works the flag out again
 * from the current state. The portal's answer stays optional, so "no preference" is kept apart
 * from "light" until resolvesDark() decides. The QApplication must exist before start(), as style,
 * font and palette are set on it.
 */
#include "Services/AppTheme.h"

#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/TextTone.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");

// Peels nested D-Bus variants in a loop, since the answer to a read and the value in a change
// signal may be wrapped to different depths; a bare value passes through.
QVariant unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// 1 prefers dark, 2 prefers light, 0 says nothing.
std::optional<bool> schemePrefersDark(const QVariant &value)
{
    bool ok = false;
    // A value that is no number clears ok. So 1 gives true, 2 gives false, and 0, 3 or a text give
    // none.
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok || scheme == 0 || scheme > 2)
        return std::nullopt;
    return scheme == 1;
}

std::optional<bool> readPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceGroup << schemeKey;
    // Waits at most 250 ms for the reply, as this runs during launch. A timeout or an absent
    // portal comes back as an error message, not a reply, and gives none.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 250);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return schemePrefersDark(reply.arguments().constFirst());
}

QPalette fusionPalette()
{
    // Taken once from a temporary Fusion style, not from the application's own. Both palettes
    // start from a copy, so roles they do not set keep these colours.
    static const QPalette palette = [] {
        const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
        return style->standardPalette();
    }();
    return palette;
}

// Inactive gets the active colour, so a window keeps its look when it loses focus; only disabled
// widgets differ.
void setRoles(QPalette &palette, QPalette::ColorRole role, const QColor &active, const QColor &disabled)
{
    palette.setColor(QPalette::Active, role, active);
    palette.setColor(QPalette::Inactive, role, active);
    palette.setColor(QPalette::Disabled, role, disabled);
}

} // namespace

AppTheme &AppTheme::shared()
{
    // Deliberately never deleted, so no destructor runs during static teardown, after the
    // application object is gone.
    static AppTheme *theme = new AppTheme;
    return *theme;
}

void AppTheme::start()
{
    // A second run would connect the settings handler again, and each change of the appearance
    // would call apply() twice.
    if (m_started)
        return;
    m_started = true;
    applyStyleAndFont();
    // Read before the first apply(), so the first palette already follows the desktop.
    m_desktopDark = readPortal();
    // The slot is matched by its text at run time: changing the parameters of
    // portalSettingChanged() without this line still builds, but the signal no longer arrives.
    QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == AppAppearance::defaultsKey)
            apply();
    });
    apply();
}

void AppTheme::applyStyleAndFont()
{
    // QApplication takes ownership of the style and deletes the one before it.
    QApplication::setStyle(new BrandStyle);
    Brand::applyApplicationFont();
}

void AppTheme::portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The same signal reports other desktop settings too, so both group and key have to match.
    if (group == appearanceGroup && key == schemeKey)
        setDesktopPrefersDark(schemePrefersDark(QVariant::fromValue(value)));
}

void AppTheme::setDesktopPrefersDark(std::optional<bool> dark)
{
    // None is stored as well: when the desktop withdraws its preference, system goes back to
    // light.
    m_desktopDark = dark;
    apply();
}

bool AppTheme::resolvesDark(AppAppearance appearance, std::optional<bool> desktopDark)
{
    // A fixed choice wins over the desktop. With a desktop that prefers dark, light gives false
    // and system gives true; system with none gives false.
    switch (appearance) {
    case AppAppearance::light:
        return false;
    case AppAppearance::dark:
        return true;
    case AppAppearance::system:
        return desktopDark.value_or(false);
    }
    return false;
}

void AppTheme::apply()
{
    const bool dark = resolvesDark(AppAppearance::current(), m_desktopDark);
    // The palette is set on each call, but changed() is sent only when the flag flips. The flag
    // starts as false, so a first run that ends in light sends nothing. It is updated before the
    // signal, so isDark() is already right in the slots.
    qApp->setPalette(dark ? darkPalette() : lightPalette());
    if (dark != m_dark) {
        m_dark = dark;
        Q_EMIT changed();
    }
}

QPalette AppTheme::lightPalette()
{
    QPalette palette = fusionPalette();
    setRoles(palette, QPalette::Window, Brand::hex(0xF4F5F8), Brand::hex(0xF4F5F8));
    // Disabled, the base takes the window's colour, so a disabled field blends into its
    // surroundings; the dark palette does the same.
    setRoles(palette, QPalette::Base, Qt::white, Brand::hex(0xF4F5F8));
    setRoles(palette, QPalette::AlternateBase, Brand::hex(0xF0F1F5), Brand::hex(0xF0F1F5));
    setRoles(palette, QPalette::WindowText, Brand::hex(0x1D1D1F), Brand::hex(0x9A9AA0));
    setRoles(palette, QPalette::Text, Brand::hex(0x1D1D1F), Brand::hex(0x9A9AA0));
    setRoles(palette, QPalette::ButtonText, Brand::hex(0x1D1D1F), Brand::hex(0x9A9AA0));
    setRoles(palette, QPalette::PlaceholderText, TextTone::color(TextTone::Secondary, false), Brand::hex(0x9A9AA0));
    setRoles(palette, QPalette::Highlight, Brand::accentColor(), Brand::hex(0xC7C7CC));
    setRoles(palette, QPalette::HighlightedText, Qt::white, Qt::white);
    setRoles(palette, QPalette::Link, Brand::brandText(false), Brand::hex(0x9A9AA0));
    setRoles(palette, QPalette::ToolTipBase, Brand::hex(0xFFFFFF), Brand::hex(0xFFFFFF));
    setRoles(palette, QPalette::ToolTipText, Brand::hex(0x1D1D1F), Brand::hex(0x1D1D1F));
    return palette;
}

QPalette AppTheme::darkPalette()
{
    // Sets more roles than the light palette: Button, BrightText and the bevel shades from Light
    // to Shadow would otherwise keep the colours of the Fusion copy.
    QPalette palette = fusionPalette();
    const QColor text = Brand::hex(0xE8E8ED);
    const QColor disabled = Brand::hex(0x6B6C72);
    setRoles(palette, QPalette::Window, Brand::hex(0x1E1F23), Brand::hex(0x1E1F23));
    setRoles(palette, QPalette::Base, Brand::hex(0x16171A), Brand::hex(0x1E1F23));
    setRoles(palette, QPalette::AlternateBase, Brand::hex(0x25262B), Brand::hex(0x25262B));
    setRoles(palette, QPalette::Button, Brand::hex(0x2C2D33), Brand::hex(0x25262B));
    setRoles(palette, QPalette::WindowText, text, disabled);
    setRoles(palette, QPalette::Text, text, disabled);
    setRoles(palette, QPalette::ButtonText, text, disabled);
    setRoles(palette, QPalette::BrightText, Qt::white, Qt::white);
    setRoles(palette, QPalette::PlaceholderText, TextTone::color(TextTone::Secondary, true), disabled);
    setRoles(palette, QPalette::Light, Brand::hex(0x3A3B42), Brand::hex(0x3A3B42));
    setRoles(palette, QPalette::Midlight, Brand::hex(0x33343A), Brand::hex(0x33343A));
    setRoles(palette, QPalette::Mid, Brand::hex(0x26272C), Brand::hex(0x26272C));
    setRoles(palette, QPalette::Dark, Brand::hex(0x111114), Brand::hex(0x111114));
    setRoles(palette, QPalette::Shadow, Qt::black, Qt::black);
    setRoles(palette, QPalette::Highlight, Brand::accentColor(), Brand::hex(0x3A3B42));
    setRoles(palette, QPalette::HighlightedText, Qt::white, Qt::white);
    setRoles(palette, QPalette::Link, Brand::brandText(true), disabled);
    setRoles(palette, QPalette::ToolTipBase, Brand::hex(0x2C2D33), Brand::hex(0x2C2D33));
    setRoles(palette, QPalette::ToolTipText, text, text);
    return palette;
}
