/*
 * Splits text into grapheme clusters with Qt's boundary finder and classifies a cluster by its
 * first code point. forEach() is the variant that reports offsets instead of building strings,
 * with a shortcut for pure ASCII text, and ends() is built on it. The shortcut has to give the
 * same clusters as the finder, or offsets would depend on the route taken.
 */
#include "Graphemes.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Graphemes {

namespace {

char32_t firstCodePoint(QStringView cluster)
{
    // An empty cluster gives 0, which is neither a letter nor a number. A surrogate pair is
    // combined first, so letters beyond the 16-bit range are recognised.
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

void forEach(QStringView text, const std::function<void(qsizetype, qsizetype)> &cluster)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // Every ASCII character is a cluster of its own, except CR LF.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                cluster(i, i + 2);
                ++i;
            } else {
                cluster(i, i + 1);
            }
        }
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at 0 and reports only later boundaries, the end of the text included, so
    // each one closes the cluster begun at `start`. Empty text gives no calls.
    while (finder.toNextBoundary() != -1) {
        cluster(start, finder.position());
        start = finder.position();
    }
}

QList<qsizetype> ends(QStringView text)
{
    QList<qsizetype> ends;
    forEach(text, [&](qsizetype, qsizetype end) { ends.append(end); });
    return ends;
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

bool isWordCharacter(QStringView cluster)
{
    const char32_t c = firstCodePoint(cluster);
    return QChar::isLetter(c) || QChar::isNumber(c);
}

} // namespace Graphemes
