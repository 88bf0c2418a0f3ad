#include "Graphemes.h"

#include <QChar>
#include <QTextBoundaryFinder>

namespace Graphemes {

namespace {

char32_t firstCodePoint(const QString &cluster)
{
    if (cluster.isEmpty())
        return 0;
    const QChar first = cluster.at(0);
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, cluster.at(1));
    return first.unicode();
}

} // namespace

QStringList split(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

qsizetype count(const QString &text)
{
    if (text.isEmpty())
        return 0;
    qsizetype clusters = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}

bool isLetter(const QString &cluster)
{
    return QChar::isLetter(firstCodePoint(cluster));
}

bool isWordCharacter(const QString &cluster)
{
    const char32_t c = firstCodePoint(cluster);
    return QChar::isLetter(c) || QChar::isNumber(c);
}

} // namespace Graphemes
