// SPDX-License-Identifier: MIT
// What the front ends are given: file names as bytes, and the argument list.
#include "engine/CommandLine.h"
#include "format/PathBytes.h"

#include <QTest>

#include <optional>

using namespace ptcdrop;

// Data-driven QTest cases for the byte-level name helpers and the command-line reader: each _data
// slot fills a table, and the slot of the same name runs once for each of its rows.
class TestInput : public QObject
{
    Q_OBJECT

private slots:
    void nameBytes_data();
    void nameBytes();
    void droppedUrls_data();
    void droppedUrls();
    void commandLine_data();
    void commandLine();
    void commandLineValues_data();
    void commandLineValues();
};

// A name is taken only when its text leads back to exactly its bytes.
void TestInput::nameBytes_data()
{
    // The columns are the raw name, what pathFromBytes should return (no value when the name is
    // refused), and what readableBytes should show for it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<QString>("readable");

    const std::optional<QString> refused;
    // clang-format off
    QTest::newRow("ASCII")                << QByteArray("/d/notes.txt")          << std::optional<QString>("/d/notes.txt") << "/d/notes.txt";
    QTest::newRow("UTF-8")                << QByteArray("stra\xc3\x9f" "e.txt")  << std::optional<QString>(u"straße.txt"_qs) << u"straße.txt"_qs;
    QTest::newRow("four-byte form")       << QByteArray("\xf0\x9d\x84\x9e")      << std::optional<QString>(u"𝄞"_qs)        << u"𝄞"_qs;
    // These bytes are accepted because they stand in the name itself; a decoder that put this same
    // character in place of bad bytes would make the "byte FF" row look like this one, which is
    // why that row must be refused.
    QTest::newRow("replacement character")<< QByteArray("\xef\xbf\xbd/a.txt")    << std::optional<QString>(u"\uFFFD/a.txt"_qs) << u"\uFFFD/a.txt"_qs;
    // Qt's default reading drops a leading byte order mark, which would open "a.txt".
    QTest::newRow("byte order mark")      << QByteArray("\xef\xbb\xbf" "a.txt")  << std::optional<QString>(u"\uFEFFa.txt"_qs) << u"\uFEFFa.txt"_qs;
    QTest::newRow("empty")                << QByteArray()                        << std::optional<QString>(QString()) << QString();
    // Each byte that cannot be read as text is shown as \x with two lowercase hex digits, while
    // the valid characters around it stay as they are.
    QTest::newRow("byte FF")              << QByteArray("\xff/a.txt")            << refused << "\\xff/a.txt";
    QTest::newRow("Latin-1 name")         << QByteArray("caf\xe9.txt")           << refused << "caf\\xe9.txt";
    QTest::newRow("cut sequence")         << QByteArray("ab\xe2\x82")            << refused << "ab\\xe2\\x82";
    QTest::newRow("overlong slash")       << QByteArray("a\xc0\xaf" "b")         << refused << "a\\xc0\\xafb";
    QTest::newRow("surrogate")            << QByteArray("\xed\xa0\x80")          << refused << "\\xed\\xa0\\x80";
    QTest::newRow("above U+10FFFF")       << QByteArray("\xf4\x90\x80\x80")      << refused << "\\xf4\\x90\\x80\\x80";
    // The explicit length 3 keeps the zero byte in the array; built from the literal alone, the
    // array would end before it.
    QTest::newRow("zero byte")            << QByteArray("a\0b", 3)               << refused << "a\\x00b";
    // A literal backslash is doubled in the readable form, so an escape spelled inside a name
    // cannot be confused with one that readableBytes produced.
    QTest::newRow("backslash, invalid")   << QByteArray("\\x\xff")               << refused << "\\\\x\\xff";
    // Text, but shown so that nothing reaches a terminal as a control: C0, DEL and C1
    // controls, bidirectional controls and line separators as escapes.
    QTest::newRow("escape sequences")     << QByteArray("\x1b]2;owned\x07\x1b[2J") << std::optional<QString>(u"\x1b]2;owned\x07\x1b[2J"_qs) << "\\x1b]2;owned\\x07\\x1b[2J";
    // The newline is accepted in the path but shown as \x0a, so the name cannot begin what looks
    // like a new line of the program's own output.
    QTest::newRow("forged line")          << QByteArray("a\nptcdrop-cli: b")    << std::optional<QString>(u"a\nptcdrop-cli: b"_qs) << "a\\x0aptcdrop-cli: b";
    QTest::newRow("DEL")                  << QByteArray("a\x7f")                 << std::optional<QString>(u"a\x7f"_qs)     << "a\\x7f";
    QTest::newRow("C1 CSI")               << QByteArray("a\xc2\x9b" "2J")        << std::optional<QString>(u"a\u009b2J"_qs) << "a\\u009b2J";
    QTest::newRow("right-to-left override") << QByteArray("a\xe2\x80\xae" "txt.exe") << std::optional<QString>(u"a\u202etxt.exe"_qs) << "a\\u202etxt.exe";
    QTest::newRow("isolates")             << QByteArray("\xe2\x81\xa6x\xe2\x81\xa9") << std::optional<QString>(u"\u2066x\u2069"_qs) << "\\u2066x\\u2069";
    QTest::newRow("line separator")       << QByteArray("\xe2\x80\xa8")          << std::optional<QString>(u"\u2028"_qs)    << "\\u2028";
    QTest::newRow("backslash")            << QByteArray("a\\x1b")               << std::optional<QString>(u"a\\x1b"_qs)   << "a\\\\x1b";
    // clang-format on
}

// Both helpers are checked on the same bytes, so a refused name still has a readable form that a
// message can show.
void TestInput::nameBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::optional<QString>, path);
    QFETCH(QString, readable);

    QCOMPARE(pathFromBytes(bytes), path);
    QCOMPARE(readableBytes(bytes), readable);
}

// A drop names files by URL; the bytes of the name come back whole, escapes decoded.
void TestInput::droppedUrls_data()
{
    // The bytes column holds no value for a URL that names no local file; the path column is what
    // pathFromBytes makes of those bytes.
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<std::optional<QByteArray>>("bytes");
    QTest::addColumn<std::optional<QString>>("path");

    const std::optional<QString> refused;
    // clang-format off
    QTest::newRow("plain path")         << QByteArray("file:///home/u/a.txt")          << std::optional<QByteArray>("/home/u/a.txt")        << std::optional<QString>("/home/u/a.txt");
    QTest::newRow("escaped space")      << QByteArray("file:///home/u/my%20notes.txt") << std::optional<QByteArray>("/home/u/my notes.txt") << std::optional<QString>("/home/u/my notes.txt");
    QTest::newRow("escaped UTF-8")      << QByteArray("file:///d/stra%C3%9Fe.txt")     << std::optional<QByteArray>("/d/stra\xc3\x9f" "e.txt") << std::optional<QString>(u"/d/straße.txt"_qs);
    // %25 becomes a single percent sign and is not decoded a second time, so "100%25" gives
    // "100%".
    QTest::newRow("escaped percent")    << QByteArray("file:///d/100%25.txt")          << std::optional<QByteArray>("/d/100%.txt")          << std::optional<QString>("/d/100%.txt");
    // Percent-decoding returns the raw byte 0xFF, so the bytes still come back, but pathFromBytes
    // then refuses them.
    QTest::newRow("byte FF")            << QByteArray("file:///d/%FF/a.txt")           << std::optional<QByteArray>("/d/\xff/a.txt")        << refused;
    QTest::newRow("twin of byte FF")    << QByteArray("file:///d/%EF%BF%BD/a.txt")     << std::optional<QByteArray>("/d/\xef\xbf\xbd/a.txt") << std::optional<QString>(u"/d/\uFFFD/a.txt"_qs);
    QTest::newRow("escaped zero byte")  << QByteArray("file:///d/a%00b")               << std::optional<QByteArray>(QByteArray("/d/a\0b", 6)) << refused;
    // The "localhost" host gives the same bytes as an empty host.
    QTest::newRow("localhost")          << QByteArray("file://localhost/d/a.txt")      << std::optional<QByteArray>("/d/a.txt")             << std::optional<QString>("/d/a.txt");
    QTest::newRow("not a file")         << QByteArray("https://example.org/a.txt")     << std::optional<QByteArray>()                        << refused;
    // clang-format on
}

void TestInput::droppedUrls()
{
    QFETCH(QByteArray, url);
    QFETCH(std::optional<QByteArray>, bytes);
    QFETCH(std::optional<QString>, path);

    // QUrl::fromEncoded reads the percent-encoded form as given, and localFileBytes works on the
    // resulting QUrl.
    const std::optional<QByteArray> local = localFileBytes(QUrl::fromEncoded(url));
    QCOMPARE(local, bytes);
    // The path is checked through pathFromBytes only when bytes came back; otherwise the expected
    // path must be the empty optional.
    QCOMPARE(local ? pathFromBytes(*local) : std::nullopt, path);
}

void TestInput::commandLine_data()
{
    // Options are listed by the first name of their alias group, operands keep their bytes, and an
    // empty error means the line was read without fault.
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<QByteArray>>("operands");
    QTest::addColumn<QString>("error");

    using Bytes = QList<QByteArray>;
    // clang-format off
    QTest::newRow("files only")            << Bytes{"a.txt", "b.txt"}             << QStringList()               << Bytes{"a.txt", "b.txt"} << "";
    // An option is removed from among the files wherever it stands, and "repeated option" shows it
    // is listed only once.
    QTest::newRow("options anywhere")      << Bytes{"a", "--gzip", "b"}            << QStringList{"gzip"}        << Bytes{"a", "b"}        << "";
    QTest::newRow("repeated option")       << Bytes{"--gzip", "--gzip", "a"}       << QStringList{"gzip"}        << Bytes{"a"}             << "";
    // Aliases are reported by their group's first name: "--version" as "v", and "-?" in the next
    // rows as "h".
    QTest::newRow("short names")           << Bytes{"-h", "--version"}             << QStringList{"h", "v"}      << Bytes()                << "";
    // Several letters after one dash are read as separate short options, listed in the order
    // given.
    QTest::newRow("short names together")  << Bytes{"-vh"}                         << QStringList{"v", "h"}      << Bytes()                << "";
    QTest::newRow("question mark")         << Bytes{"-?"}                          << QStringList{"h"}           << Bytes()                << "";
    // Qt's own options are files after "--", and unknown options before it.
    QTest::newRow("Qt option after --")    << Bytes{"--", "-qmljsdebugger=x", "b.txt"} << QStringList()          << Bytes{"-qmljsdebugger=x", "b.txt"} << "";
    // After the first "--" every argument is an operand, including a second "--".
    QTest::newRow("option name after --")  << Bytes{"--", "--gzip", "--"}          << QStringList()              << Bytes{"--gzip", "--"}  << "";
    // A word after a single dash that is not a known set of letters is reported whole in the
    // error, not letter by letter.
    QTest::newRow("Qt option before --")   << Bytes{"-qmljsdebugger=x", "b.txt"}   << QStringList()              << Bytes{"b.txt"}         << "Unknown option 'qmljsdebugger=x'.";
    QTest::newRow("Qt-style -platform")    << Bytes{"-platform", "xcb"}            << QStringList()              << Bytes{"xcb"}           << "Unknown option 'platform'.";
    QTest::newRow("unknown long option")   << Bytes{"--frobnicate", "a"}           << QStringList()              << Bytes{"a"}             << "Unknown option 'frobnicate'.";
    QTest::newRow("unknown short option")  << Bytes{"-x"}                          << QStringList()              << Bytes()                << "Unknown option 'x'.";
    QTest::newRow("--help-all")            << Bytes{"--help-all"}                  << QStringList()              << Bytes()                << "Unknown option 'help-all'.";
    // An option that takes no value refuses one given after "=".
    QTest::newRow("value for an option")   << Bytes{"--gzip=yes"}                  << QStringList()              << Bytes()                << "Unexpected value after '--gzip'.";
    // Only the first error is reported; the unknown "--y" after it is not.
    QTest::newRow("first error is told")   << Bytes{"-x", "--y"}                   << QStringList()              << Bytes()                << "Unknown option 'x'.";
    // The unknown name is quoted through its readable form, so invalid bytes and terminal controls
    // appear as escapes.
    QTest::newRow("unknown, not text")     << Bytes{"--\xff"}                      << QStringList()              << Bytes()                << "Unknown option '\\xff'.";
    QTest::newRow("unknown, terminal codes") << Bytes{"--\x1b]2;owned\x07\n\xc2\x9b"} << QStringList()            << Bytes()                << "Unknown option '\\x1b]2;owned\\x07\\x0a\\u009b'.";
    // A lone dash and an empty argument are operands, not options.
    QTest::newRow("dash and empty")        << Bytes{"-", ""}                       << QStringList()              << Bytes{"-", ""}         << "";
    QTest::newRow("bytes kept")            << Bytes{"\xff/a.txt"}                  << QStringList()              << Bytes{"\xff/a.txt"}    << "";
    // clang-format on
}

void TestInput::commandLine()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QStringList, options);
    QFETCH(QList<QByteArray>, operands);
    QFETCH(QString, error);

    // Alias groups: the first name of each group is the one that appears in command.options.
    const QList<QStringList> known{{"gzip"}, {"inspect"}, {"h", "help", "?"}, {"v", "version"}};
    const CommandLine command = readCommandLine(arguments, known);
    QCOMPARE(command.error, error);
    // For rows that expect an error only the message is compared; their options and operands are
    // not checked.
    if (error.isEmpty()) {
        QCOMPARE(command.options, options);
        QCOMPARE(command.operands, operands);
    }

    // The program name is not an argument, and every byte of the others arrives.
    QList<QByteArray> storage{"ptcdrop-cli"};
    // The program name goes first, as in a real argv, so argumentsOf must skip it and return
    // exactly the rest.
    storage.append(arguments);
    QList<const char*> argv;
    // The pointers point into storage, which outlives argv; QByteArray data stays zero-terminated,
    // so each entry is a proper C string.
    for (const QByteArray& argument : storage)
        argv.append(argument.constData());
    // The count includes the program name, so for "files only" argc is 3 and two arguments must
    // come back.
    QCOMPARE(argumentsOf(int(argv.size()), argv.constData()), arguments);
}

// An option that takes a value has it after "=" or as the next argument, which is then no
// file; one given last without its value is a usage error.
void TestInput::commandLineValues_data()
{
    // Each row names the option whose value is looked up, that value (empty when it is absent or
    // missing), and the expected operands, options and error.
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QList<QByteArray>>("operands");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    using Bytes = QList<QByteArray>;
    // clang-format off
    QTest::newRow("after =")          << Bytes{"--jobs=3", "a"}         << "jobs" << QByteArray("3")   << Bytes{"a"}        << QStringList{"jobs"}      << "";
    // The value taken from the next argument is not counted as an operand: only "a" and "b"
    // remain.
    QTest::newRow("next argument")    << Bytes{"a", "--jobs", "3", "b"} << "jobs" << QByteArray("3")   << Bytes{"a", "b"}   << QStringList{"jobs"}      << "";
    // When an option is given twice, the later value wins and the option is listed once.
    QTest::newRow("the last counts")  << Bytes{"--jobs=1", "--jobs=4"}  << "jobs" << QByteArray("4")   << Bytes()           << QStringList{"jobs"}      << "";
    // After "--" the option is not recognized, so it has no value and both arguments are files.
    QTest::newRow("after --, a file") << Bytes{"--", "--jobs", "3"}     << "jobs" << QByteArray()      << Bytes{"--jobs", "3"} << QStringList()         << "";
    QTest::newRow("missing")          << Bytes{"a", "--jobs"}           << "jobs" << QByteArray()      << Bytes{"a"}        << QStringList()            << "Missing value after '--jobs'.";
    // The long alias is reported by the group's first name, "o".
    QTest::newRow("long name of a short option") << Bytes{"--output-dir", "out", "a"} << "o" << QByteArray("out") << Bytes{"a"} << QStringList{"o"}   << "";
    // The next argument is taken as the value even though it looks like an option.
    QTest::newRow("short, next argument") << Bytes{"-o", "-x", "a"}     << "o"    << QByteArray("-x")  << Bytes{"a"}        << QStringList{"o"}         << "";
    // The rest of the argument after a short letter that takes a value is that value.
    QTest::newRow("short, same argument") << Bytes{"-oout", "a"}        << "o"    << QByteArray("out") << Bytes{"a"}        << QStringList{"o"}         << "";
    // In "-go", "g" is a plain option and "o" takes the next argument, "out", as its value.
    QTest::newRow("short after others")   << Bytes{"-go", "out"}        << "o"    << QByteArray("out") << Bytes()           << QStringList{"g", "o"}     << "";
    // Once "o" is reached, the rest of the argument, "gz", is its value, so "g" and "z" are not
    // read as options.
    QTest::newRow("value holds letters")  << Bytes{"-ogz"}              << "o"    << QByteArray("gz")  << Bytes()           << QStringList{"o"}         << "";
    // "g" is kept but "o" is dropped, and the error quotes the whole argument "-go".
    QTest::newRow("short, missing")       << Bytes{"a", "-go"}          << "o"    << QByteArray()      << Bytes{"a"}        << QStringList{"g"}          << "Missing value after '-go'.";
    // clang-format on
}

// Unlike commandLine, every column is compared here, error rows included.
void TestInput::commandLineValues()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, option);
    QFETCH(QByteArray, value);
    QFETCH(QList<QByteArray>, operands);
    QFETCH(QStringList, options);
    QFETCH(QString, error);

    const QList<QStringList> known{{"g", "gzip"}, {"jobs"}, {"o", "output-dir"}};
    // The third argument lists, by first name, the options that take a value.
    const CommandLine command = readCommandLine(arguments, known, {"jobs", "o"});
    QCOMPARE(command.error, error);
    // errorId is empty exactly when error is empty.
    QCOMPARE(command.errorId.isEmpty(), error.isEmpty());
    QCOMPARE(command.operands, operands);
    QCOMPARE(command.options, options);
    QCOMPARE(command.value(option), value);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since none of them needs a GUI.
QTEST_GUILESS_MAIN(TestInput)
#include "tst_input.moc"
