#pragma once

#include <QDir>
#include <QString>

#include <functional>

class QWidget;

// Writes the pictures of scripts/screenshots: each shot in the light and the dark appearance,
// as NAME-light.png and NAME-dark.png.
class Shooter
{
public:
    explicit Shooter(const QDir &folder);

    // Shows nothing itself: `widget` must be on screen. `prepare` runs again after each
    // appearance change (to reopen a menu, say) when given.
    void both(const QString &name, QWidget *widget, const std::function<void()> &prepare = {});
    void one(const QString &name, QWidget *widget);
    // The whole screen, for surfaces outside our windows.
    void screen(const QString &name);

    // Lets the event loop run so that layouts, repaints and the window manager catch up.
    static void settle(int milliseconds = 250);

    int written() const { return m_written; }
    int failed() const { return m_failed; }

private:
    void save(const QString &name, const QImage &image);

    QDir m_folder;
    int m_written = 0;
    int m_failed = 0;
};
