#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

// The small line glyphs of tabs, buttons and menus, drawn in code under the names the views
// ask for ("mic.circle", "questionmark.circle", ...), so that no picture depends on the
// desktop's icon theme. An unknown name draws an empty circle.
namespace Symbol {

void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color);
QIcon icon(const QString &name, const QColor &color, int side = 16);
bool isKnown(const QString &name);

} // namespace Symbol
