// The licences sheet over a folder of the test's own (order, names, filtering, unreadable
// texts), and the texts that ship: one for every library the real wendlow and wendlow-share
// programs link (their NEEDED entries, read with readelf), for the speech engine, ONNX Runtime
// and the two models.
#include "DesktopWindows.h"
#include "Help/HelpSidebarRow.h"
#include "Help/LicensesSheet.h"
#include "TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTest>

namespace {

void write(const QDir &folder, const QString &name, const QByteArray &content)
{
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList names(const QList<LicensesSheet::Entry> &entries)
{
    QStringList list;
    for (const LicensesSheet::Entry &entry : entries)
        list << entry.name;
    return list;
}

// The libraries each shipped text says it covers.
QSet<QString> coveredLibraries()
{
    QSet<QString> covered;
    for (const LicensesSheet::Entry &entry : LicensesSheet::entriesIn(LicensesSheet::bundledFolder)) {
        const QStringList lines = LicensesSheet::textOf(entry.path).split(u'\n').mid(0, 4);
        for (const QString &line : lines)
            if (line.startsWith(u"Libraries: "_qs))
                for (const QString &library : line.mid(11).split(u','))
                    covered.insert(library.trimmed());
    }
    return covered;
}

// The pixel of a row at a point: drawn by the sheet's list, or by a Help sidebar row of the
// same size on a window of the same palette.
QRgb listPixel(LicensesSheet &sheet, int row, QPoint at)
{
    QListWidget *list = sheet.list();
    const QRect rect = list->visualItemRect(list->item(row));
    const QPoint inSheet = list->viewport()->mapTo(&sheet, rect.topLeft() + at);
    return sheet.grab().toImage().pixel(inSheet);
}

QRgb sidebarPixel(const QString &title, bool selected, QSize size, QPoint at, const QPalette &palette)
{
    QWidget window;
    window.setPalette(palette);
    window.resize(size);
    HelpSidebarRow row(title, false, &window);
    row.setSelected(selected);
    row.setGeometry(QRect(QPoint(), size));
    return window.grab().toImage().pixel(at);
}

// The first line of the view's text that runs past the view's width, or a horizontal scroll
// bar; empty when every line wraps within the view.
QString fault(QPlainTextEdit &view)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (view.horizontalScrollBar()->isVisible() || view.horizontalScrollBar()->maximum() > 0)
        return QStringLiteral("a horizontal scroll bar");
    QAbstractTextDocumentLayout *layout = view.document()->documentLayout();
    const qreal room = view.viewport()->width() - 2 * view.document()->documentMargin();
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block);
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            if (line.naturalTextWidth() > room)
                return QStringLiteral("“%1” is %2 wide in %3")
                    .arg(block.text().mid(line.textStart(), line.textLength()))
                    .arg(line.naturalTextWidth())
                    .arg(room);
        }
    }
    return QString();
}

} // namespace

class TestLicensesSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aFolderIsListedInTheFileManagersOrder()
    {
        QTemporaryDir temporary;
        const QDir folder(temporary.path());
        write(folder, u"b-LICENSE.txt"_qs, "b text");
        write(folder, u"a-NOTICE.txt"_qs, "a notice");
        write(folder, u"A-LICENSE.txt"_qs, "A text");
        write(folder, u"Part 10-LICENSE.txt"_qs, "ten");
        write(folder, u"Part 9-LICENSE.txt"_qs, "nine");
        write(folder, u"Readme.txt"_qs, "other text files are listed under their own names");
        write(folder, u"Shouting-LICENSE.TXT"_qs, "not a txt");
        write(folder, u"notes.md"_qs, "not a text file");
        write(folder, u"x-LICENSE.txt.bak"_qs, "a backup");
        QVERIFY(folder.mkdir(u"sub-LICENSE.txt"_qs));
        write(folder, u"Broken-LICENSE.txt"_qs, QByteArray("valid start \xff\xfe then not", 24));

        const QList<LicensesSheet::Entry> entries = LicensesSheet::entriesIn(folder.path());
        QCOMPARE(names(entries), (QStringList{u"A"_qs, u"a (notice)"_qs, u"b"_qs, u"Broken"_qs, u"Part 9"_qs,
                                              u"Part 10"_qs, u"Readme"_qs}));
        QCOMPARE(entries.first().id, u"A-LICENSE"_qs);
        QCOMPARE(entries.first().path, folder.filePath(u"A-LICENSE.txt"_qs));

        LicensesSheet sheet(folder.path());
        sheet.show();
        QCOMPARE(sheet.list()->count(), entries.size());
        QCOMPARE(sheet.chosen(), std::optional<LicensesSheet::Entry>(entries.first()));
        QCOMPARE(sheet.text(), u"A text"_qs);
        sheet.list()->setCurrentRow(1);
        QCOMPARE(sheet.text(), u"a notice"_qs);
        // A text that is not valid UTF-8 is listed, and shows as empty.
        sheet.list()->setCurrentRow(3);
        QCOMPARE(sheet.chosen()->name, u"Broken"_qs);
        QCOMPARE(sheet.text(), QString());

        // Shown again, the sheet reads the folder again and starts at the first entry.
        sheet.hide();
        write(folder, u"0-LICENSE.txt"_qs, "zero");
        sheet.show();
        QCOMPARE(sheet.chosen()->name, u"0"_qs);
        QCOMPARE(sheet.text(), u"zero"_qs);
    }

    // A text in a fixed-width font shows as its authors wrapped it at 80 columns, each line on
    // one line of the view, with no horizontal scroll bar; an address longer than a line breaks
    // inside, within the view; the list's rows have the height, the fills and the ink of the
    // Help sidebar's rows.
    void textsShowAsWrappedAndRowsLookLikeTheHelpSidebar()
    {
        QTemporaryDir temporary;
        const QDir folder(temporary.path());
        QStringList lines;
        for (int i = 0; i < 12; ++i)
            lines << QStringLiteral("Permission is hereby granted, free of charge, to any person obtaining a copy %1")
                         .arg(i, 2, 10, QLatin1Char('0'));
        lines << u"https://example.org/"_qs + QString(120, u'x');
        write(folder, u"Alpha-LICENSE.txt"_qs, lines.join(u'\n').toUtf8());
        write(folder, u"Beta-LICENSE.txt"_qs, "beta");
        LicensesSheet sheet(folder.path());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));

        QPlainTextEdit *text = sheet.textView();
        QVERIFY(QFontInfo(text->font()).fixedPitch());
        QCOMPARE(fault(*text), QString());
        QCOMPARE(sheet.text(), lines.join(u'\n'));
        QTextBlock block = text->document()->begin();
        for (int i = 0; i < 12; ++i, block = block.next()) {
            QCOMPARE(block.text(), lines.at(i));
            QCOMPARE(block.layout()->lineCount(), 1);
        }
        QVERIFY(block.text().startsWith(u"https://example.org/"_qs));
        QVERIFY(text->document()->blockCount() > 13);
        QVERIFY(!text->horizontalScrollBar()->isVisible());
        QCOMPARE(text->horizontalScrollBar()->maximum(), 0);

        QListWidget *list = sheet.list();
        const QRect first = list->visualItemRect(list->item(0));
        const QRect second = list->visualItemRect(list->item(1));
        HelpSidebarRow sidebar(u"Alpha"_qs, false);
        sidebar.setSelected(true);
        const int rowHeight = sidebar.heightForWidth(first.width());
        QVERIFY2(first.height() >= rowHeight && first.height() <= rowHeight + 4,
                 qPrintable(QStringLiteral("%1 for %2").arg(first.height()).arg(rowHeight)));
        QCOMPARE(second.height(), first.height());

        // The selected fill beside the title, and the ink of the unselected title.
        const int inset = (first.height() - rowHeight) / 2;
        const QSize rowSize(first.width(), rowHeight);
        const QPoint besideTheTitle(first.width() - 4, rowHeight / 2);
        QCOMPARE(QColor(listPixel(sheet, 0, besideTheTitle + QPoint(0, inset))).name(),
                 QColor(sidebarPixel(u"Alpha"_qs, true, rowSize, besideTheTitle, sheet.palette())).name());
        const auto ink = [&](auto pixelAt) {
            QRgb darkest = qRgb(255, 255, 255);
            for (int x = 10; x < 40; ++x)
                for (int y = 0; y < rowHeight; ++y)
                    if (qGray(pixelAt(QPoint(x, y))) < qGray(darkest))
                        darkest = pixelAt(QPoint(x, y));
            return QColor(darkest).name();
        };
        const QImage shot = sheet.grab().toImage();
        const QPoint secondInSheet = list->viewport()->mapTo(&sheet, second.topLeft() + QPoint(0, inset));
        QWidget window;
        window.setPalette(sheet.palette());
        window.resize(rowSize);
        HelpSidebarRow beta(u"Beta"_qs, false, &window);
        beta.setGeometry(QRect(QPoint(), rowSize));
        const QImage sidebarShot = window.grab().toImage();
        QCOMPARE(ink([&](QPoint p) { return shot.pixel(secondInSheet + p); }),
                 ink([&](QPoint p) { return sidebarShot.pixel(p); }));
    }

    void withoutTheFolderTheSheetIsEmptyButWhole()
    {
        LicensesSheet sheet(u"/nonexistent/Licenses"_qs);
        sheet.show();
        QCOMPARE(sheet.list()->count(), 0);
        QCOMPARE(sheet.chosen(), std::nullopt);
        QCOMPARE(sheet.text(), QString());
        QCOMPARE(sheet.doneButton()->text(), u"Done"_qs);
        QVERIFY(sheet.doneButton()->isDefault());
        const auto labels = sheet.findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *label) { return label->text() == LicensesSheet::explanation(); }));
        sheet.doneButton()->click();
        QVERIFY(!sheet.isVisible());
    }

    // A sheet over its window with neither a minimise nor a maximise button, that opens at the
    // size that shows the texts as written and that the user can make smaller, down to the
    // size where the texts still flow at a readable width.
    void theSheetOpensAtItsSizeAndCanBeMadeSmaller()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs the window manager of scripts/desktop-session");
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LicensesSheet sheet(LicensesSheet::bundledFolder, &window);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.height(), 520);
        QCOMPARE(sheet.columns(), LicensesSheet::laidOutColumns);
        const DesktopWindows desktop;
        QTRY_VERIFY(desktop.frameOffers(sheet.winId()).has_value());
        const FrameOffers offers = *desktop.frameOffers(sheet.winId());
        QCOMPARE(offers.type, QByteArray("dialog"));
        QVERIFY(!offers.minimiseButton);
        QVERIFY(!offers.maximiseButton);
        QVERIFY(!offers.oneSize);
        QVERIFY(offers.resizeAllowed);
        sheet.resize(200, 200);
        QTRY_COMPARE(sheet.size(), sheet.minimumSize());
        QCOMPARE(sheet.columns(), LicensesSheet::fewestColumns);
    }

    // An entry chosen far down the list comes to the middle of the list, wholly in view, and
    // stays there as the sheet is made smaller and larger again.
    void theChosenEntryStaysInTheMiddleOfTheList()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs the window manager of scripts/desktop-session");
        LicensesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QListWidget *list = sheet.list();
        QVERIFY(list->count() > 20);
        const int row = list->count() * 2 / 3;
        const auto middleOfTheList = [&] {
            const QRect rows = list->viewport()->rect();
            const QRect chosen = list->visualItemRect(list->item(row));
            return rows.contains(chosen) && std::abs(chosen.center().y() - rows.center().y()) <= chosen.height();
        };
        sheet.chooseEntry(row);
        QVERIFY(middleOfTheList());
        const QSize opening = sheet.size();
        sheet.resize(sheet.minimumSize());
        QTRY_COMPARE(sheet.size(), sheet.minimumSize());
        QTRY_VERIFY(middleOfTheList());
        sheet.resize(opening);
        QTRY_COMPARE(sheet.size(), opening);
        QTRY_VERIFY(middleOfTheList());
        // Shown again, the list is filled anew: an entry chosen at once, before the list has laid
        // its rows out, comes to the middle all the same.
        sheet.hide();
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.chooseEntry(row);
        QTRY_VERIFY(middleOfTheList());
    }

    // Every text that ships fits the view of the sheet's first size.
    void everyShippedTextWraps_data()
    {
        QTest::addColumn<int>("row");
        const QList<LicensesSheet::Entry> entries = LicensesSheet::entriesIn(LicensesSheet::bundledFolder);
        QVERIFY(!entries.isEmpty());
        for (int row = 0; row < entries.size(); ++row)
            QTest::addRow("%s", qPrintable(entries.at(row).name)) << row;
    }

    void everyShippedTextWraps()
    {
        QFETCH(int, row);
        LicensesSheet sheet;
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.list()->setCurrentRow(row);
        QVERIFY(!sheet.text().isEmpty());
        QCOMPARE(fault(*sheet.textView()), QString());
    }

    void everyLibraryOfTheProgramHasItsText_data()
    {
        QTest::addColumn<QString>("library");
        for (const QString &name : {u"wendlow"_qs, u"wendlow-share"_qs}) {
            const QString program = QCoreApplication::applicationDirPath() + u"/../../"_qs + name;
            QVERIFY2(QFile::exists(program), qPrintable(program));
            QProcess readelf;
            readelf.start(u"readelf"_qs, {u"-d"_qs, program});
            QVERIFY(readelf.waitForFinished(30000));
            QCOMPARE(readelf.exitCode(), 0);
            static const QRegularExpression needed(u"\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"_qs);
            auto matches = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
            int count = 0;
            while (matches.hasNext()) {
                const QString library = matches.next().captured(1);
                QTest::addRow("%s: %s", qPrintable(name), qPrintable(library)) << library;
                ++count;
            }
            QVERIFY(count > 5);
        }
    }

    void everyLibraryOfTheProgramHasItsText()
    {
        QFETCH(QString, library);
        QVERIFY(coveredLibraries().contains(library));
    }

    void theEngineAndTheModelsHaveTheirTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::addRow("speech engine") << u"sherpa-onnx"_qs << u"Apache License"_qs;
        QTest::addRow("ONNX Runtime") << u"ONNX Runtime"_qs << u"Copyright (c) 2018 - present Microsoft Corporation"_qs;
        QTest::addRow("speech model") << u"Parakeet"_qs << u"Attribution 4.0 International"_qs;
        QTest::addRow("cleanup model") << u"Qwen3"_qs << u"Apache License"_qs;
    }

    void theEngineAndTheModelsHaveTheirTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        const QList<LicensesSheet::Entry> entries = LicensesSheet::entriesIn(LicensesSheet::bundledFolder);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const LicensesSheet::Entry &entry) { return entry.name == name; });
        QVERIFY(found != entries.end());
        QVERIFY(LicensesSheet::textOf(found->path).contains(says));
    }

    void theShippedTextsReferToNothingMissing()
    {
        // A text that sends the reader to a common licence by its path finds that licence in the list.
        QStringList listed = names(LicensesSheet::entriesIn(LicensesSheet::bundledFolder));
        static const QRegularExpression reference(u"/usr/share/common-licenses/([A-Za-z0-9.+-]+[A-Za-z0-9+])"_qs);
        for (const LicensesSheet::Entry &entry : LicensesSheet::entriesIn(LicensesSheet::bundledFolder)) {
            const QString text = LicensesSheet::textOf(entry.path);
            QVERIFY2(!text.isEmpty(), qPrintable(entry.name));
            auto matches = reference.globalMatch(text);
            while (matches.hasNext()) {
                const QString licence = QFileInfo(u"/usr/share/common-licenses/"_qs + matches.next().captured(1))
                                            .canonicalFilePath().section(u'/', -1);
                if (!licence.isEmpty())
                    QVERIFY2(listed.contains(licence), qPrintable(entry.name + u" → "_qs + licence));
            }
        }
    }
};

WENDLOW_TEST_MAIN_WITH(TestLicensesSheet, QApplication)
#include "tst_LicensesSheet.moc"
