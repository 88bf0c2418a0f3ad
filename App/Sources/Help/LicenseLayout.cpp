#include "Help/LicenseLayout.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The widest fill column taken for a paragraph: longer lines are lists and addresses, not prose
// that was wrapped.
constexpr int widestFill = 80;
// Authors fill their lines to a column a little short of the paragraph's longest line: a line
// counts as full when the next word would have taken it past the longest less an eighth.
constexpr int fillSlack = 8;
// The shortest piece of a long word put at the end of a line.
constexpr int minimumPiece = 8;
// How far the middle of a centred line may sit from the middle of the text.
constexpr int centreSlack = 8;

enum class Kind { blank, rule, centred, text };

struct SourceLine
{
    QString text;
    int indent = 0;
    Kind kind = Kind::text;
    // Starts a run of its own: a list item, a "Field:" line or a copyright line.
    bool starts = false;
    bool copyright = false;
    // Where the words of a list item or a field begin, or -1.
    int hang = -1;
    // One word after the indent (or after a field's name): an entry of a list of names.
    bool entry = false;
};

// A run of lines laid out together.
struct Run
{
    int first = 0;
    int last = 0;
    int continuation = 0;
};

QString expandTabs(const QString &line)
{
    if (!line.contains(u'\t'))
        return line;
    QString out;
    for (const QChar c : line) {
        if (c == u'\t')
            out += QString(LicenseLayout::tabWidth - out.size() % LicenseLayout::tabWidth, u' ');
        else
            out += c;
    }
    return out;
}

int indentOf(const QString &line)
{
    int n = 0;
    while (n < line.size() && line.at(n) == u' ')
        ++n;
    return n;
}

QStringList wordsOf(const QString &line)
{
    return line.split(u' ', Qt::SkipEmptyParts);
}

qsizetype firstWordSize(const SourceLine &line)
{
    const qsizetype end = line.text.indexOf(u' ', line.indent);
    return (end < 0 ? line.text.size() : end) - line.indent;
}

bool isRule(QStringView trimmed)
{
    int marks = 0;
    for (const QChar c : trimmed) {
        if (c == u' ')
            continue;
        if (!QStringView(u"-=_*~#").contains(c))
            return false;
        ++marks;
    }
    return marks >= 3;
}

SourceLine classify(const QString &raw)
{
    static const QRegularExpression listItem(
        uR"(^ *(?:\(?(?:\d{1,3}|[A-Za-z]|[ivxIVX]{2,4})[.)]|[-*+\x{2022}\x{00B7}]|\[\d{1,3}\]) +(?=\S))"_qs);
    static const QRegularExpression field(uR"(^[A-Z][A-Za-z0-9-]*:(?: +(?=\S)|$))"_qs);
    static const QRegularExpression copyrightLine(uR"(^ *(?:Copyright\b|\([cC]\) *\d|\x{00A9}|\d{4}\b))"_qs);
    SourceLine line;
    QString text = expandTabs(raw);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    line.text = text;
    line.indent = indentOf(text);
    const QStringView trimmed = QStringView(text).mid(line.indent);
    if (trimmed.isEmpty() || trimmed == u".") {
        line.kind = Kind::blank;
        return line;
    }
    if (isRule(trimmed)) {
        line.kind = Kind::rule;
        return line;
    }
    if (const QRegularExpressionMatch item = listItem.match(text); item.hasMatch()) {
        line.starts = true;
        line.hang = int(item.capturedLength());
    } else if (const QRegularExpressionMatch name = field.match(text); name.hasMatch()) {
        line.starts = true;
        line.hang = name.capturedLength() < text.size() ? int(name.capturedLength()) : -1;
    }
    line.entry = !QStringView(text).mid(line.hang >= 0 ? line.hang : line.indent).trimmed().contains(u' ');
    if (copyrightLine.match(text).hasMatch()) {
        line.starts = true;
        line.copyright = true;
    }
    return line;
}

// Centred: well indented, its middle near the middle of the text, after a blank line, a rule
// or another centred line, and not sharing its indent with the lines around it (those are a
// block).
void findCentred(QList<SourceLine> &lines)
{
    int width = 0;
    for (const SourceLine &line : lines)
        if (line.text.size() <= widestFill)
            width = std::max(width, int(line.text.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SourceLine &line = lines[i];
        if (line.kind != Kind::text || line.starts || line.indent < 10)
            continue;
        if (i > 0 && lines[i - 1].kind == Kind::text)
            continue;
        const double middle = line.indent + (line.text.size() - line.indent) / 2.0;
        if (std::abs(middle - width / 2.0) > centreSlack)
            continue;
        const auto sameIndent = [&](qsizetype j) {
            return j >= 0 && j < lines.size() && lines[j].kind != Kind::blank && lines[j].indent == line.indent;
        };
        if (!sameIndent(i - 1) && !sameIndent(i + 1))
            line.kind = Kind::centred;
    }
}

QList<Run> runsOf(const QList<SourceLine> &lines)
{
    // The width each line's paragraph was filled to.
    QList<int> fill(lines.size(), widestFill);
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = start;
        while (end < lines.size() && lines[end].kind != Kind::blank)
            ++end;
        int width = 0;
        for (qsizetype i = start; i < end; ++i)
            if (lines[i].text.size() <= widestFill)
                width = std::max(width, int(lines[i].text.size()));
        for (qsizetype i = start; i < end; ++i)
            fill[i] = width > 0 ? width : widestFill;
        start = std::max(end, start) + 1;
    }

    QList<Run> runs;
    for (int i = 0; i < lines.size(); ++i) {
        Run run{i, i, lines[i].indent};
        const SourceLine &first = lines[i];
        if (first.kind == Kind::text) {
            const bool hangs = first.hang >= 0 || first.copyright;
            for (int next = i + 1; next < lines.size(); ++next) {
                const SourceLine &before = lines[run.last];
                const SourceLine &line = lines[next];
                if (line.kind != Kind::text || line.starts)
                    break;
                if (before.copyright && QStringView(u".>)]}").contains(before.text.back()))
                    break;
                if (before.entry && line.entry)
                    break;
                if (before.text.size() + 1 + firstWordSize(line) <= fill[run.last] - fill[run.last] / fillSlack)
                    break;
                if (run.last == run.first ? line.indent > first.indent && !hangs : line.indent != run.continuation)
                    break;
                if (run.last == run.first)
                    run.continuation = line.indent;
                run.last = next;
            }
            if (run.last == run.first)
                run.continuation = first.hang >= 0 ? first.hang : first.copyright ? first.indent + 2 : first.indent;
        }
        runs.append(run);
        i = run.last;
    }
    return runs;
}

class Flow
{
public:
    Flow(int columns, QList<LicenseLayout::Line> &out) : m_columns(columns), m_out(out) {}

    void text(const QList<SourceLine> &lines, const Run &run)
    {
        const int cap = m_columns / 3;
        const QString firstPrefix(std::min(lines[run.first].indent, cap), u' ');
        const QString prefix(std::min(run.continuation, cap), u' ');
        const qsizetype start = m_out.size();
        QList<bool> flowed;
        QStringList carry;
        int carrySource = run.first;
        for (int k = run.first; k <= run.last; ++k) {
            const QString &raw = lines[k].text;
            const bool atStart = m_out.size() == start;
            if (carry.isEmpty() && raw.size() <= m_columns) {
                m_out.append({raw, k});
                flowed.append(false);
                continue;
            }
            const QStringList words = carry + wordsOf(raw);
            int source = carry.isEmpty() ? k : carrySource;
            carry.clear();
            QString current = atStart ? firstPrefix : prefix;
            bool empty = true;
            bool broke = false;
            const auto newLine = [&] {
                m_out.append({current, source});
                flowed.append(true);
                broke = true;
                current = prefix;
                empty = true;
                source = k;
            };
            for (QString word : words) {
                const qsizetype room = m_columns - current.size() - (empty ? 0 : 1);
                if (word.size() > room && word.size() > m_columns - prefix.size()) {
                    // A word longer than any line (a path, an address) is broken where the
                    // line ends, after a "/" where one comes late enough, and never leaves
                    // a crumb for the next line.
                    for (qsizetype space = room; word.size() > space; space = m_columns - current.size()) {
                        if (space >= minimumPiece) {
                            const qsizetype slash = word.left(space).lastIndexOf(u'/') + 1;
                            const qsizetype even = std::min(space, word.size() - minimumPiece);
                            const qsizetype cut = slash >= space / 2 ? slash : even >= minimumPiece ? even : space;
                            current += (empty ? QString() : QStringLiteral(" ")) + word.left(cut);
                            word = word.mid(cut);
                        }
                        newLine();
                    }
                } else if (word.size() > room) {
                    newLine();
                }
                current += (empty ? QString() : QStringLiteral(" ")) + word;
                empty = false;
            }
            // The flow meets the end of an authors' line: their lines take over again.
            if (!broke || k == run.last) {
                m_out.append({current, source});
                flowed.append(true);
            } else {
                carry = wordsOf(current);
                carrySource = source;
            }
        }
        keepCompany(start, flowed, prefix);
    }

    void centred(const SourceLine &line, int index)
    {
        const QString words = line.text.mid(line.indent);
        if (words.size() <= m_columns) {
            const int indent = std::min(line.indent, std::max(0, int(m_columns - words.size()) / 2));
            m_out.append({QString(indent, u' ') + words, index});
            return;
        }
        // As few lines as the words need, of even length.
        const QStringList all = wordsOf(words);
        const qsizetype count = (words.size() + m_columns - 1) / m_columns;
        for (qsizetype width = (words.size() + count - 1) / count;; ++width) {
            QStringList shown;
            QString current;
            for (const QString &word : all) {
                if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
                    shown.append(current);
                    current.clear();
                }
                current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            }
            shown.append(current);
            if (shown.size() <= count || width >= m_columns) {
                for (const QString &each : shown)
                    m_out.append({centre(each), index});
                return;
            }
        }
    }

private:
    QString centre(const QString &words) const
    {
        return QString(std::max(0, int(m_columns - words.size()) / 2), u' ') + words;
    }

    // A flowed line of one word takes the last word of the line above along, when that line
    // keeps two and the two fit.
    void keepCompany(qsizetype start, const QList<bool> &flowed, const QString &prefix)
    {
        for (qsizetype i = 1; i < flowed.size(); ++i) {
            if (!flowed.at(i) || !flowed.at(i - 1))
                continue;
            LicenseLayout::Line &line = m_out[start + i];
            LicenseLayout::Line &above = m_out[start + i - 1];
            const QStringList words = wordsOf(line.text);
            const QStringList aboveWords = wordsOf(above.text);
            if (words.size() != 1 || aboveWords.size() < 3)
                continue;
            const QString joined = prefix + aboveWords.last() + u' ' + words.first();
            if (joined.size() > m_columns)
                continue;
            above.text.chop(aboveWords.last().size() + 1);
            line.text = joined;
            line.source = above.source;
        }
    }

    int m_columns;
    QList<LicenseLayout::Line> &m_out;
};

} // namespace

QList<LicenseLayout::Line> LicenseLayout::lines(const QString &text, int columns)
{
    columns = std::max(columns, 1);
    QList<SourceLine> source;
    const QStringList raw = text.split(u'\n');
    source.reserve(raw.size());
    for (QString line : raw) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        source.append(classify(line));
    }
    findCentred(source);

    QList<Line> out;
    out.reserve(source.size());
    Flow flow(columns, out);
    for (const Run &run : runsOf(source)) {
        const SourceLine &first = source[run.first];
        switch (first.kind) {
        case Kind::blank:
            out.append({first.text, run.first});
            break;
        case Kind::rule:
            out.append({first.text.size() <= columns ? first.text : first.text.mid(first.indent).left(columns),
                        run.first});
            break;
        case Kind::centred:
            flow.centred(first, run.first);
            break;
        case Kind::text:
            flow.text(source, run);
            break;
        }
    }
    return out;
}

QString LicenseLayout::text(const QString &text, int columns)
{
    QStringList shown;
    for (const Line &line : lines(text, columns))
        shown.append(line.text);
    return shown.join(u'\n');
}
