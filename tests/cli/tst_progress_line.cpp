// SPDX-License-Identifier: MIT
// The progress line's text: measured in terminal columns, so that wide characters (East
// Asian, emoji) and combining marks never make it wrap, and the name gives way first.
#include "cli/ProgressLine.h"
#include "engine/Messages.h"
#include "format/TerminalColumns.h"

#include <QTest>
#include <QTranslator>

using namespace ptcdrop;

// Two table-driven checks: characterColumns gives the terminal width of single code points, and
// ProgressLine::text builds the whole line for a given width, shortening the file name from the
// front when it does not fit.
class TestProgressLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void characterColumns_data();
    void characterColumns();
    void fitsTheColumns_data();
    void fitsTheColumns();

private:
    // Holds the English string table for the whole run; installTranslator keeps only a pointer, so
    // the translator has to live as long as the test object.
    QTranslator m_english;
};

void TestProgressLine::initTestCase()
{
    // The expected lines are English text ("File 1 of 2: ..."), so the table is loaded and
    // installed before any row runs, whatever the machine's locale.
    QVERIFY(loadStringTable(m_english, QLocale(QLocale::English)));
    QCoreApplication::installTranslator(&m_english);
}

void TestProgressLine::characterColumns_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<int>("columns");

    // clang-format off
    QTest::newRow("ASCII letter")                   << 0x61u    << 1;
    QTest::newRow("Latin letter with accent")       << 0xE9u    << 1;
    // Unlike the zero-width characters below, the soft hyphen is expected to take one column.
    QTest::newRow("soft hyphen shows")              << 0xADu    << 1;
    // Compare the watch below: a character shown as text by default takes one column, one shown as
    // emoji by default takes two.
    QTest::newRow("heart, text by default")         << 0x2764u  << 1;
    QTest::newRow("combining acute accent")         << 0x301u   << 0;
    QTest::newRow("combining kana voicing mark")    << 0x3099u  << 0;
    QTest::newRow("zero-width joiner")              << 0x200Du  << 0;
    QTest::newRow("zero-width space")               << 0x200Bu  << 0;
    QTest::newRow("variation selector 16")          << 0xFE0Fu  << 0;
    // A medial vowel joins the syllable begun by the character before it, so it adds no width of
    // its own.
    QTest::newRow("Hangul medial vowel")            << 0x1161u  << 0;
    QTest::newRow("CJK ideograph")                  << 0x4E2Du  << 2;
    QTest::newRow("Hangul syllable")                << 0xAC00u  << 2;
    QTest::newRow("Hiragana")                       << 0x3042u  << 2;
    QTest::newRow("ideographic space")              << 0x3000u  << 2;
    QTest::newRow("fullwidth A")                    << 0xFF21u  << 2;
    // Passed as one whole code point, not as the two UTF-16 units a QString would hold for it.
    QTest::newRow("emoji face (outside the BMP)")   << 0x1F600u << 2;
    QTest::newRow("emoji rocket")                   << 0x1F680u << 2;
    QTest::newRow("watch, emoji by default")        << 0x231Au  << 2;
    QTest::newRow("CJK extension B")                << 0x20000u << 2;
    // clang-format on
}

void TestProgressLine::characterColumns()
{
    QFETCH(uint, character);
    QFETCH(int, columns);
    QCOMPARE(ptcdrop::characterColumns(char32_t(character)), columns);
}

void TestProgressLine::fitsTheColumns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");

    // Ten ideographs at two columns each, plus four for ".txt".
    const QString wide = QStringLiteral("中文中文中文中文中文.txt"); // 24 columns
    QString emoji; // 12 faces outside the BMP: 28 columns
    for (int i = 0; i < 12; ++i)
        emoji += QStringLiteral("😀");
    emoji += QStringLiteral(".txt");
    QString accents; // 30 letters "é" spelt e + U+0301: 64 units, 34 columns
    for (int i = 0; i < 30; ++i)
        accents += QStringLiteral("e\u0301");
    accents += QStringLiteral(".txt");
    // The tail kept in the 40-column row: 39 usable columns minus 18 leave 21, the ellipsis takes
    // one and ".txt" four, so 16 letters remain, each with its mark.
    QString sixteenAccents;
    for (int i = 0; i < 16; ++i)
        sixteenAccents += QStringLiteral("e\u0301");

    // "File 1 of 2: " and ", 50%" take 18 columns; one column stays free.
    // clang-format off
    QTest::newRow("ASCII, room to spare")      << "a.txt" << 40 << "File 1 of 2: a.txt, 50%";
    // 29 usable columns minus 18 leave 11 for the name: the ellipsis plus the last ten characters,
    // "uvwxyz.txt".
    QTest::newRow("ASCII name gives way")      << "abcdefghijklmnopqrstuvwxyz.txt" << 30
                                               << "File 1 of 2: …uvwxyz.txt, 50%";
    // Eleven columns for the name: the ellipsis, ".txt", and six columns, which is three
    // ideographs.
    QTest::newRow("wide name gives way")       << wide << 30 << "File 1 of 2: …文中文.txt, 50%";
    // One column more leaves seven after ".txt", but a fourth ideograph would need eight, so it is
    // left out rather than split and the result matches the 30-column row.
    QTest::newRow("wide character not split")  << wide << 31 << "File 1 of 2: …文中文.txt, 50%";
    QTest::newRow("emoji give way")            << emoji << 30 << "File 1 of 2: …😀😀😀.txt, 50%";
    QTest::newRow("combining marks take none") << accents << 40
                                               << "File 1 of 2: …" + sixteenAccents + ".txt, 50%";
    // 42 usable columns minus 18 leave exactly the 24 the name needs, so it shows whole with no
    // ellipsis.
    QTest::newRow("wide name fits")            << wide << 43 << "File 1 of 2: " + wide + ", 50%";
    // With 15 usable columns the fixed text no longer fits around any name; the line is simply
    // cut, with no ellipsis or percentage, and "File 1 of 2: " (13 columns) plus the ideograph
    // fill exactly 15.
    QTest::newRow("line cut, wide at the end") << "中.txt" << 16 << "File 1 of 2: 中";
    // With 14 usable columns the ideograph would reach 15, so it is dropped whole and the trailing
    // space stays.
    QTest::newRow("line cut before a wide one") << "中.txt" << 15 << "File 1 of 2: ";
    // clang-format on
}

// The line never takes the terminal's last column, whatever the characters of the name.
void TestProgressLine::fitsTheColumns()
{
    QFETCH(QString, name);
    QFETCH(int, columns);
    QFETCH(QString, expected);

    // Every row passes the same counts, giving "File 1 of 2" and "50%"; only the name and the
    // width vary.
    const QString line = ProgressLine::text(0, 2, name, 1, 2, columns);
    QCOMPARE(line, expected);
    // Measures the result on its own, apart from the expected string, and prints the line on
    // failure.
    QVERIFY2(textColumns(line) <= columns - 1, qPrintable(line));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which installTranslator needs to exist.
QTEST_GUILESS_MAIN(TestProgressLine)
#include "tst_progress_line.moc"
