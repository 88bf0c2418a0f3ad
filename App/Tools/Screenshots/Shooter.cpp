#include "Shooter.h"

#include "Shell/AppAppearance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>

Shooter::Shooter(const QDir &folder)
    : m_folder(folder)
{
}

void Shooter::settle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shooter::save(const QString &name, const QImage &image)
{
    const QString path = m_folder.filePath(name + QStringLiteral(".png"));
    if (!image.isNull() && image.save(path)) {
        ++m_written;
        std::printf("%s\n", qPrintable(path));
    } else {
        ++m_failed;
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
    }
}

void Shooter::one(const QString &name, QWidget *widget)
{
    settle();
    save(name, widget ? widget->grab().toImage() : QImage());
}

void Shooter::both(const QString &name, QWidget *widget, const std::function<void()> &prepare)
{
    const AppAppearance before = AppAppearance::current();
    for (const AppAppearance appearance : {AppAppearance(AppAppearance::light), AppAppearance(AppAppearance::dark)}) {
        AppAppearance::setCurrent(appearance);
        if (prepare)
            prepare();
        one(name + QLatin1Char('-') + appearance.id(), widget);
    }
    AppAppearance::setCurrent(before);
}

void Shooter::screen(const QString &name)
{
    settle();
    QScreen *primary = QGuiApplication::primaryScreen();
    save(name, primary ? primary->grabWindow(0).toImage() : QImage());
}
