// How a licence text's lines are laid out for a view of a number of columns: kept as their
// authors wrapped them where they fit, flowed as paragraphs where they do not, with indented
// blocks, centred titles, list items, blank lines and rules kept apart.
#include "Help/LicenseLayout.h"

#include "TestEnvironment.h"

#include <QTest>

namespace {

// Runs LicenseLayout over table rows of a text, a column count and the exact lines expected back.
// Qt Test calls lines_data() first, then lines() once for each row, which compares the list of
// lines, checks every width and compares the joined text. The licence paragraph held here serves
// several rows and also the last test, which looks at the source line numbers that the table
// leaves out. The expected lists are literal, so a change to any wrapping rule shows up as a
// changed row.
const QString mit = QStringLiteral(
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software.");

// Keeps only the text of each laid out line, so that the rows can list plain strings. The source
// numbers are dropped here and compared in linesNameWhereTheyStart().
QStringList shown(const QString &text, int columns)
{
    QStringList lines;
    for (const LicenseLayout::Line &line : LicenseLayout::lines(text, columns))
        lines << line.text;
    return lines;
}

} // namespace

class TestLicenseLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        // QFETCH in lines() finds these columns by name and type, and each row must stream its
        // values in this order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("expected");

        // The longest line here is 77 characters, so at 80 columns nothing is rewrapped.
        QTest::newRow("a paragraph that fits keeps the authors' lines") << mit << 80 << mit.split(u'\n');
        // "the" would still fit after "copies of" (37 of 40 columns), but "Software." would then
        // stand alone on the last line, so "the" goes down with it.
        QTest::newRow("a paragraph in a narrow view flows") << mit << 40
            << QStringList{u"Permission is hereby granted, free of"_qs,
                           u"charge, to any person obtaining a copy"_qs,
                           u"of this software and associated"_qs,
                           u"documentation files (the \"Software\"), to"_qs,
                           u"deal in the Software without"_qs,
                           u"restriction, including without"_qs,
                           u"limitation the rights to use, copy,"_qs,
                           u"modify, merge, publish, distribute,"_qs,
                           u"sublicense, and/or sell copies of"_qs,
                           u"the Software."_qs};
        // The first line is exactly 76 characters and stays; the second is 77, so the flow starts
        // there. Its last word, "deal", moves down and everything after it is rewrapped. A line as
        // wide as the view counts as fitting.
        QTest::newRow("the lines before the first that does not fit stay") << mit << 76
            << QStringList{u"Permission is hereby granted, free of charge, to any person obtaining a copy"_qs,
                           u"of this software and associated documentation files (the \"Software\"), to"_qs,
                           u"deal in the Software without restriction, including without limitation the"_qs,
                           u"rights to use, copy, modify, merge, publish, distribute, sublicense, and/or"_qs,
                           u"sell copies of the Software."_qs};
        // The indent counts towards the width: "can redistribute it and/or modify it" is 36
        // characters, and with its 4 spaces fills the 40 columns exactly.
        QTest::newRow("an indented block flows under its indent")
            << u"    This program is free software; you can redistribute it and/or modify\n"
               "    it under the terms of the GNU General Public License as published by\n"
               "    the Free Software Foundation."_qs
            << 40
            << QStringList{u"    This program is free software; you"_qs,
                           u"    can redistribute it and/or modify it"_qs,
                           u"    under the terms of the GNU General"_qs,
                           u"    Public License as published by the"_qs,
                           u"    Free Software Foundation."_qs};
        const QString title = u"\n"
                              "                                 Apache License\n"
                              "                           Version 2.0, January 2004\n"
                              "\n"
                              "TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION OF THE WORK HERE"_qs;
        QTest::newRow("a centred title that fits stays where it is") << title << 80 << title.split(u'\n');
        // The indent is worked out anew from the view, not scaled from the source: (30 - 14) / 2
        // gives 8 spaces for the first title line, and (30 - 25) / 2, rounded down, gives 2 for
        // the second.
        QTest::newRow("a centred title is centred in a narrow view") << title << 30
            << QStringList{QString(),
                           u"        Apache License"_qs,
                           u"  Version 2.0, January 2004"_qs,
                           QString(),
                           u"TERMS AND CONDITIONS FOR USE,"_qs,
                           u"REPRODUCTION, AND DISTRIBUTION"_qs,
                           u"OF THE WORK HERE"_qs};
        // Continuation lines take the indent the source gives them. Item 1 goes on at column 5,
        // under its text, while item a) goes on at column 4, under its own label, because its
        // second source line starts there.
        QTest::newRow("list items keep their numbers and hang under their text")
            << u"  1. You may copy and distribute verbatim copies of the Program's source\n"
               "     code as you receive it, in any medium.\n"
               "  2. You may modify your copy.\n"
               "    a) You must cause the modified files to carry prominent notices\n"
               "    stating that you changed the files."_qs
            << 40
            << QStringList{u"  1. You may copy and distribute"_qs,
                           u"     verbatim copies of the Program's"_qs,
                           u"     source code as you receive it, in"_qs,
                           u"     any medium."_qs,
                           u"  2. You may modify your copy."_qs,
                           u"    a) You must cause the modified files"_qs,
                           u"    to carry prominent notices stating"_qs,
                           u"    that you changed the files."_qs};
        // The first line has no continuation of its own to copy an indent from; its wrapped parts
        // are expected at 10 spaces, a third of the 30 columns. The year line is not joined to it,
        // and both blank lines survive. "of" and "narrow" would fit a line higher but move down to
        // join the last word.
        QTest::newRow("blank lines, Debian's dot lines and copyright lines stay apart")
            << u"Copyright: 2001 Alice Example, Bob Example and Carol Example of Somewhere\n"
               " 2004 Dave Example\n"
               " .\n"
               " Some words that run on and on past the edge of a narrow view.\n"
               "\n"
               "\n"
               "End."_qs
            << 30
            << QStringList{u"Copyright: 2001 Alice Example,"_qs,
                           u"          Bob Example and"_qs,
                           u"          Carol Example"_qs,
                           u"          of Somewhere"_qs,
                           u" 2004 Dave Example"_qs,
                           u" ."_qs,
                           u" Some words that run on and on"_qs,
                           u" past the edge of a"_qs,
                           u" narrow view."_qs,
                           QString(),
                           QString(),
                           u"End."_qs};
        QTest::newRow("a rule of dashes is cut to the view, a long address broken after a slash")
            << u"----------------------------------------------------------------------\n"
               "  ===  \n"
               "See also: https://www.example.org/a/rather/long/address/that/runs/past/the/view.html"_qs
            << 30
            << QStringList{QString(30, u'-'),
                           u"  ==="_qs,
                           u"See also: https://www.example."_qs,
                           u"org/a/rather/long/address/"_qs,
                           u"that/runs/past/the/view.html"_qs};
        // "to" would fit on the second line at 34 columns, but "there." would make 41, so both go
        // to the last line.
        QTest::newRow("the last word of a flowed paragraph keeps company")
            << u"The quick brown fox jumps over the lazy dog and runs far away from here to there."_qs << 40
            << QStringList{u"The quick brown fox jumps over the lazy"_qs, u"dog and runs far away from here"_qs,
                           u"to there."_qs};
        // The long name's source indent is 16, but its wrapped parts get 13, which is 40 / 3
        // rounded down; the last name fits and keeps its 16. Joining the names as a paragraph
        // would lose where each one starts.
        QTest::newRow("a list of file names keeps one name a line")
            << u"Files-Excluded: examples/xml/htmlinfo\n"
               "                src/3rdparty/gradle/gradle/wrapper/gradle-wrapper.jar\n"
               "                src/3rdparty/sqlite"_qs
            << 40
            << QStringList{u"Files-Excluded: examples/xml/htmlinfo"_qs,
                           u"             src/3rdparty/gradle/gradle/"_qs,
                           u"             wrapper/gradle-wrapper.jar"_qs,
                           u"                src/3rdparty/sqlite"_qs};
        QTest::newRow("a sentence that goes on with the word copyright flows on")
            << u"  1. You may copy and distribute verbatim copies of the Program's\n"
               "source code, provided that you publish on each copy an appropriate\n"
               "copyright notice and disclaimer of warranty."_qs
            << 40
            << QStringList{u"  1. You may copy and distribute"_qs,
                           u"verbatim copies of the Program's source"_qs,
                           u"code, provided that you publish on each"_qs,
                           u"copy an appropriate copyright notice and"_qs,
                           u"disclaimer of warranty."_qs};
        // The first tab fills columns 0 to 7; "Start" ends at 13, so the second adds 3 spaces to
        // reach 16.
        QTest::newRow("tabs stop every eight columns") << u"\tStart\tend"_qs << 40
                                                        << QStringList{u"        Start   end"_qs};
        // The carriage returns vanish, and the final line end leaves an empty last line.
        QTest::newRow("Windows line ends") << u"one\r\ntwo\r\n"_qs << 40
                                           << QStringList{u"one"_qs, u"two"_qs, QString()};
        // Empty text gives one empty line, not an empty list.
        QTest::newRow("no text") << QString() << 40 << QStringList{QString()};
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(int, columns);
        QFETCH(QStringList, expected);
        const QStringList got = shown(text, columns);
        QCOMPARE(got, expected);
        // Checks the width on its own, so a row whose expected list is itself too wide fails as
        // well.
        for (const QString &line : got)
            QVERIFY2(line.size() <= columns, qPrintable(line));
        // text() must agree with lines() joined by line feeds. This alone could not tell an empty
        // list from one empty line; the list comparison above does.
        QCOMPARE(LicenseLayout::text(text, columns), expected.join(u'\n'));
    }

    // Each shown line names the line of the text it starts in, in order.
    void linesNameWhereTheyStart()
    {
        const QList<LicenseLayout::Line> lines = LicenseLayout::lines(mit, 40);
        const QList<int> starts{0, 0, 1, 1, 1, 2, 2, 3, 3, 3};
        // A failed QCOMPARE returns from the test, so the loop below cannot index past the end of
        // starts.
        QCOMPARE(lines.size(), starts.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(lines.at(i).source, starts.at(i));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
WENDLOW_TEST_MAIN(TestLicenseLayout)
#include "tst_LicenseLayout.moc"
