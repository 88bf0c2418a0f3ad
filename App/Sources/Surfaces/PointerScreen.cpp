#include "Surfaces/PointerScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace PointerScreen {

QScreen *current()
{
    const QPoint pointer = QCursor::pos();
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->geometry().adjusted(-1, -1, 1, 1).contains(pointer))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

} // namespace PointerScreen
