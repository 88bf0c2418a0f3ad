#pragma once

#include <QString>
#include <QStringList>

// Runs pactl against the test desktop's sound server; its output without the final line
// break, or empty when it failed.
QString pactl(const QStringList &arguments);
