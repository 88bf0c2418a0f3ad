#pragma once

#include "WindowState.h"

#include <QDir>
#include <QString>

class AppDelegate;
class QImage;

// Writes the pictures of scripts/screenshots: each state in the light and the dark appearance,
// as NAME-light.png and NAME-dark.png (NAME.png for a window that keeps the desktop's look).
class Shooter
{
public:
    explicit Shooter(const QDir &folder);

    void shoot(const WindowState &state, AppDelegate &delegate);

    int written() const { return m_written; }
    int failed() const { return m_failed; }

private:
    void save(const QString &name, const QImage &image);
    void one(const QString &name, const ShownState &shown);

    QDir m_folder;
    int m_written = 0;
    int m_failed = 0;
};
