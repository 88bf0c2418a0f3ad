/*
 * Turns a window state into PNG files and counts successes and failures. It shows the state once,
 * then lets layouts settle before each picture; states that follow the appearance are pictured in
 * light and then dark from the same shown windows.
 */
#include "Shooter.h"

#include "Services/AppAppearance.h"

#include <QImage>

#include <cstdio>

Shooter::Shooter(const QDir &folder)
    : m_folder(folder)
{
}

void Shooter::save(const QString &name, const QImage &image)
{
    const QString path = m_folder.filePath(name + QStringLiteral(".png"));
    // A state without a window gives a null image, which counts as failed and makes main return 1.
    if (!image.isNull() && image.save(path)) {
        ++m_written;
        std::printf("%s\n", qPrintable(path));
    } else {
        ++m_failed;
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
    }
}

void Shooter::one(const QString &name, const ShownState &shown)
{
    WindowStates::settleLayouts();
    save(name, WindowStates::picture(shown));
}

void Shooter::shoot(const WindowState &state, AppDelegate &delegate)
{
    const AppAppearance before = AppAppearance::current();
    if (state.followsAppearance)
        AppAppearance::setCurrent(AppAppearance(AppAppearance::light));
    const ShownState shown = state.show(delegate);
    if (!state.followsAppearance) {
        one(state.name, shown);
        return;
    }
    for (const AppAppearance appearance : {AppAppearance(AppAppearance::light), AppAppearance(AppAppearance::dark)}) {
        AppAppearance::setCurrent(appearance);
        if (shown.again)
            shown.again();
        one(state.name + QLatin1Char('-') + appearance.id(), shown);
    }
    // Needed here because the states' own clean-up skips the appearance when it puts the defaults
    // back.
    AppAppearance::setCurrent(before);
}
