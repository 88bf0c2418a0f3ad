#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// One fault the layout audit found in a window: what is wrong, where, and the measures that
// show it, printed one line each.
struct LayoutFault
{
    QString what;
    QString path;
    QString text;
    QString sizes;
    QString colours;

    // The fault's lines under the appearance and the window size it was seen at.
    QStringList lines(const QString &appearance, const QString &windowSize) const;

    // "SetupView/QStackedWidget/SpeechModelStep/QLabel[3]": the classes (and object names)
    // from the window down to the widget, with the widget's place among siblings of its class.
    static QString objectPath(const QWidget *widget);
    static QString size(const QSize &size);
    // `root` and every widget inside it that is on screen with it, in its window and of some size:
    // what the checks look at.
    static QList<QWidget *> shownWidgets(QWidget *root);
};
