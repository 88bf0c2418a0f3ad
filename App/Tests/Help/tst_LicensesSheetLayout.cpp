// The licence texts that ship, as the sheet shows them, measured with the view's own font: at the
// sheet's first size every line the authors wrapped shows whole, as they wrapped it; at its
// smallest size paragraphs flow and no word is left alone on a line that it could have shared.
// The "Source:" line of each text names where the part comes from.
#include "Help/LicensesSheet.h"

#include "TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

QStringList wordsOf(QStringView text)
{
    QStringList words;
    for (const QStringView word : text.split(u' ', Qt::SkipEmptyParts))
        words << word.toString();
    return words;
}

// The lines the view draws: each block's lines as laid out, with the block's number.
struct DrawnLine
{
    int block;
    QString text;
    qreal width;
};

QList<DrawnLine> drawnLines(QPlainTextEdit &view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<DrawnLine> lines;
    QAbstractTextDocumentLayout *layout = view.document()->documentLayout();
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines.append({block.blockNumber(), block.text().mid(line.textStart(), line.textLength()),
                          line.naturalTextWidth()});
        }
    }
    return lines;
}

// A line of a text as written: tabs stop every eight columns, nothing after its last character.
QString asWritten(const QString &line)
{
    QString written;
    for (const QChar c : line) {
        if (c == u'\t')
            written += QString(LicenseLayout::tabWidth - written.size() % LicenseLayout::tabWidth, u' ');
        else
            written += c;
    }
    while (!written.isEmpty() && written.back().isSpace())
        written.chop(1);
    return written;
}

qreal room(QPlainTextEdit &view)
{
    return view.viewport()->width() - 2 * view.document()->documentMargin();
}

void chooseEach(LicensesSheet &sheet, const std::function<void(const LicensesSheet::Entry &)> &check)
{
    for (int row = 0; row < sheet.entries().size(); ++row) {
        sheet.list()->setCurrentRow(row);
        check(sheet.entries().at(row));
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

class TestLicensesSheetLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // At the first size the view holds the texts' width: a line of the text that fits it is
    // drawn once, whole and as written; only the few longer ones (Debian's lists of files and
    // of holders) are laid out anew, within the view.
    void atTheFirstSizeTheAuthorsLinesShowWhole()
    {
        LicensesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QPlainTextEdit &view = *sheet.textView();
        QCOMPARE(sheet.columns(), LicensesSheet::laidOutColumns);
        const QFontMetricsF metrics(view.font());
        int longer = 0;
        int lines = 0;
        chooseEach(sheet, [&](const LicensesSheet::Entry &entry) {
            QVERIFY(!sheet.text().isEmpty());
            const QStringList source = sheet.text().split(u'\n');
            const QList<DrawnLine> drawn = drawnLines(view);
            QHash<int, int> linesOfBlock;
            for (const DrawnLine &line : drawn) {
                ++linesOfBlock[line.block];
                QVERIFY2(line.width <= room(view),
                         qPrintable(QStringLiteral("%1: “%2” is %3 wide in %4")
                                        .arg(entry.name, line.text).arg(line.width).arg(room(view))));
            }
            QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
            const QList<LicenseLayout::Line> &shown = sheet.shownLines();
            QCOMPARE(view.document()->blockCount(), shown.size());
            for (qsizetype i = 0; i < source.size(); ++i) {
                const QString written = asWritten(source.at(i));
                if (metrics.horizontalAdvance(written) > room(view)) {
                    ++longer;
                    continue;
                }
                ++lines;
                // The line is one block, drawn on one line, as written.
                const auto block = std::find_if(shown.cbegin(), shown.cend(),
                                                [i](const LicenseLayout::Line &line) { return line.source == int(i); });
                QVERIFY2(block != shown.cend(),
                         qPrintable(QStringLiteral("%1: line %2 is not shown").arg(entry.name).arg(i + 1)));
                QVERIFY2(block->text == written, qPrintable(QStringLiteral("%1: line %2 “%3” shows as “%4”")
                                                                .arg(entry.name).arg(i + 1).arg(written, block->text)));
                QVERIFY2(linesOfBlock.value(int(block - shown.cbegin())) == 1,
                         qPrintable(QStringLiteral("%1: line %2 “%3” wraps")
                                        .arg(entry.name).arg(i + 1).arg(written)));
            }
        });
        // The texts' lines are nearly all within their width.
        QVERIFY2(longer * 50 < lines, qPrintable(QStringLiteral("%1 of %2 lines are wider").arg(longer).arg(lines)));
    }

    // At the smallest size every line fits the view, and a word stands alone on a line only
    // where it could not share it: the word before it in the paragraph's flow does not fit
    // beside it, or it is the only word of its line in the text.
    void atTheSmallestSizeParagraphsFlowWithoutLoneWords()
    {
        LicensesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.resize(sheet.minimumSize());
        QTRY_COMPARE(sheet.size(), sheet.minimumSize());
        QPlainTextEdit &view = *sheet.textView();
        QTRY_VERIFY(sheet.columns() >= LicensesSheet::fewestColumns);
        QVERIFY(sheet.columns() < LicensesSheet::fewestColumns + 2);
        const QFontMetricsF metrics(view.font());
        chooseEach(sheet, [&](const LicensesSheet::Entry &entry) {
            const QStringList source = sheet.text().split(u'\n');
            const QList<DrawnLine> drawn = drawnLines(view);
            const QList<LicenseLayout::Line> &shown = sheet.shownLines();
            for (qsizetype i = 0; i < drawn.size(); ++i) {
                const DrawnLine &line = drawn.at(i);
                QVERIFY2(line.width <= room(view),
                         qPrintable(QStringLiteral("%1: “%2” is %3 wide in %4")
                                        .arg(entry.name, line.text).arg(line.width).arg(room(view))));
                const QStringList words = wordsOf(line.text);
                if (words.size() != 1 || i == 0)
                    continue;
                const QStringList from = wordsOf(source.value(shown.at(line.block).source));
                if (from.size() < 2 || !from.contains(words.first()))
                    continue;
                // The word before it on the line above, beside it under the same indent.
                const QStringList above = wordsOf(drawn.at(i - 1).text);
                if (above.size() < 3)
                    continue;
                const QString indent(line.text.size() - line.text.trimmed().size(), u' ');
                const QString together = indent + above.last() + u' ' + words.first();
                QVERIFY2(metrics.horizontalAdvance(together) > room(view),
                         qPrintable(QStringLiteral("%1: “%2” stands alone after “%3”")
                                        .arg(entry.name, words.first(), drawn.at(i - 1).text)));
            }
        });
    }

    // Made narrower and wide again, the view keeps the same place of the text at its top.
    void resizingKeepsThePlace()
    {
        LicensesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const auto gpl = std::find_if(sheet.entries().cbegin(), sheet.entries().cend(),
                                      [](const LicensesSheet::Entry &entry) { return entry.name == u"GPL-3"_qs; });
        QVERIFY(gpl != sheet.entries().cend());
        sheet.list()->setCurrentRow(int(gpl - sheet.entries().cbegin()));
        const QString preamble = u"  When we speak of free software, we are referring to freedom, not"_qs;
        const int line = int(sheet.text().split(u'\n').indexOf(preamble));
        QVERIFY(line > 0);
        sheet.showSourceLine(line);
        const auto topText = [&] { return sheet.textView()->cursorForPosition(QPoint(0, 0)).block().text(); };
        QTRY_COMPARE(topText(), preamble);
        const QSize first = sheet.size();
        sheet.resize(sheet.minimumSize());
        QTRY_VERIFY(sheet.columns() < LicensesSheet::laidOutColumns);
        QTRY_VERIFY(topText().startsWith(u"  When we speak of free software"_qs));
        sheet.resize(first);
        QTRY_COMPARE(sheet.columns(), LicensesSheet::laidOutColumns);
        QTRY_COMPARE(topText(), preamble);
    }

    // The line says where the part comes from, its makers and their site, and nothing of the
    // files the texts were collected from.
    void sourceLinesNameWhereThePartComesFrom_data()
    {
        QTest::addColumn<QString>("path");
        for (const LicensesSheet::Entry &entry : LicensesSheet::entriesIn(LicensesSheet::bundledFolder))
            QTest::addRow("%s", qPrintable(entry.name)) << entry.path;
    }

    void sourceLinesNameWhereThePartComesFrom()
    {
        QFETCH(QString, path);
        const QStringList header = LicensesSheet::textOf(path).split(u'\n').mid(0, 4);
        const auto source = std::find_if(header.cbegin(), header.cend(),
                                         [](const QString &line) { return line.startsWith(u"Source: "_qs); });
        QVERIFY(source != header.cend());
        static const QRegularExpression said(u"^Source: [^,/]+, https://[^ ;()]+$"_qs);
        QVERIFY2(said.match(*source).hasMatch(), qPrintable(*source));
        for (const char *note : {"/usr/", "node_modules", "Debian package", "license text from"})
            QVERIFY2(!source->contains(QLatin1String(note)), qPrintable(*source));
    }
};

WENDLOW_TEST_MAIN_WITH(TestLicensesSheetLayout, QApplication)
#include "tst_LicensesSheetLayout.moc"
