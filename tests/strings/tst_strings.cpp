// SPDX-License-Identifier: MIT
// The string tables: the language ptcdrop-cli picks from the locale, the key-itself rule and
// tables that cover every id (of any table, and every one the sources look up) with the same
// placeholders as English.
#include "engine/Alert.h"
#include "engine/Messages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

using namespace ptcdrop;

namespace {

const QString kGermanRead = QStringLiteral(
    "Die Datei „missing.txt“ konnte nicht gelesen werden; sie wurde nicht umgewandelt.");
const QString kEnglishRead =
    QStringLiteral("The file “missing.txt” could not be read; it was not converted.");

// Every id of one table file.
QStringList tableIds(const QString& path)
{
    QStringList ids;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ids;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1StringView("message"))
            ids.append(xml.attributes().value(QLatin1StringView("id")).toString());
    }
    return ids;
}

// The ids the programs look up, read from their sources: the message keys (the literals of
// every `namespace keys` block), the "cli." and "window." ids in the code and the window's
// form.
QStringList sourceIds()
{
    static const QRegularExpression keysBlock(QStringLiteral(R"(namespace keys \{([^}]*)\})"));
    static const QRegularExpression keyLiteral(QStringLiteral(R"re(= "([A-Za-z]+)";)re"));
    static const QRegularExpression textId(
        QStringLiteral(R"re([">]((?:cli|window)\.[A-Za-z0-9_.]*[A-Za-z0-9_])["<])re"));
    QStringList ids;
    QDirIterator it(QStringLiteral(PTCDROP_SOURCES),
                    {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.ui")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& block : keysBlock.globalMatch(text)) {
            for (const QRegularExpressionMatch& key : keyLiteral.globalMatch(block.captured(1)))
                ids.append(key.captured(1));
        }
        for (const QRegularExpressionMatch& id : textId.globalMatch(text))
            ids.append(id.captured(1));
    }
    return ids;
}

// Every id a table must cover: those of every table file and those the sources look up.
QStringList everyId()
{
    QStringList ids = sourceIds();
    const QDir tables(QStringLiteral(PTCDROP_TRANSLATIONS));
    for (const QString& name : tables.entryList({QStringLiteral("*.ts")}, QDir::Files))
        ids += tableIds(tables.filePath(name));
    ids.removeDuplicates();
    ids.sort();
    return ids;
}

// What a translation must keep from the English text: its placeholders and accelerator
// marks, in any order ("&&" is a literal ampersand, not a mark).
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%@|%\\d+|&&|&"));
    QStringList found;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        if (match.captured() != QLatin1StringView("&&"))
            found.append(match.captured());
    }
    found.sort();
    return found;
}

// Installs the table for a locale for the lifetime of the object.
class InstalledTable
{
public:
    explicit InstalledTable(const QString& locale)
        : m_loaded(loadStringTable(m_translator, QLocale(locale)))
    {
        QCoreApplication::installTranslator(&m_translator);
    }
    ~InstalledTable() { QCoreApplication::removeTranslator(&m_translator); }
    InstalledTable(const InstalledTable&) = delete;
    InstalledTable& operator=(const InstalledTable&) = delete;

    bool loaded() const { return m_loaded; }
    const QTranslator& translator() const { return m_translator; }

private:
    QTranslator m_translator;
    bool m_loaded;
};

} // namespace

class TestStrings : public QObject
{
    Q_OBJECT

private slots:
    void cliFollowsLocale_data();
    void cliFollowsLocale();
    void missingKeyShowsItself_data();
    void missingKeyShowsItself();
    void tableCoversEveryId_data();
    void tableCoversEveryId();
};

void TestStrings::cliFollowsLocale_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("LANG German")              << "de_DE.UTF-8" << ""            << ""            << kGermanRead;
    QTest::newRow("LANG German of Austria")   << "de_AT.UTF-8" << ""            << ""            << kGermanRead;
    QTest::newRow("LANG C")                   << "C"           << ""            << ""            << kEnglishRead;
    QTest::newRow("LANG French, no table")    << "fr_FR.UTF-8" << ""            << ""            << kEnglishRead;
    QTest::newRow("LC_MESSAGES over LANG")    << "C"           << "de_DE.UTF-8" << ""            << kGermanRead;
    QTest::newRow("LC_ALL over LANG")         << "C"           << ""            << "de_DE.UTF-8" << kGermanRead;
    QTest::newRow("LC_ALL C over German")     << "de_DE.UTF-8" << "de_DE.UTF-8" << "C"           << kEnglishRead;
    // clang-format on
}

void TestStrings::cliFollowsLocale()
{
    QFETCH(QString, lang);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lcAll);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LANGUAGE would override all of them for the interface language.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    const std::pair<const char*, QString> settings[] = {
        {"LANG", lang}, {"LC_MESSAGES", lcMessages}, {"LC_ALL", lcAll}};
    for (const auto& [name, value] : settings) {
        if (!value.isEmpty())
            environment.insert(QString::fromLatin1(name), value);
    }

    QProcess cli;
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(dir.path());
    cli.start(QStringLiteral(PTCDROP_CLI), {QStringLiteral("missing.txt")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("ptcdrop-cli: missing.txt: ") + expected + QLatin1Char('\n'));
}

void TestStrings::missingKeyShowsItself_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("argumentText"); // none when empty

    // clang-format off
    QTest::newRow("German table")                << "de_DE" << "";
    QTest::newRow("German table, with argument") << "de_DE" << "x.ptc";
    QTest::newRow("English table")               << "en_US" << "";
    QTest::newRow("English fallback, argument")  << "fr_FR" << "x.ptc";
    // clang-format on
}

void TestStrings::missingKeyShowsItself()
{
    QFETCH(QString, locale);
    QFETCH(QString, argumentText);
    const std::optional<QString> argument =
        argumentText.isEmpty() ? std::nullopt : std::optional<QString>(argumentText);

    const InstalledTable table(locale);
    QVERIFY(table.loaded());
    // The table is really in place: a key it has is translated.
    QVERIFY(messageText({QString::fromLatin1(keys::kRead), argument}) !=
            QLatin1StringView(keys::kRead));
    const QString key = QStringLiteral("NotInAnyTable");
    QCOMPARE(messageText({key, argument}), key);
}

void TestStrings::tableCoversEveryId_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");

    // clang-format off
    QTest::newRow("English") << "en_US" << ":/i18n/ptcdrop_en.qm";
    QTest::newRow("German")  << "de_DE" << ":/i18n/ptcdrop_de.qm";
    // clang-format on
}

void TestStrings::tableCoversEveryId()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);

    const QStringList ids = everyId();
    // The sources were found and read: the message keys and the window's texts are there.
    QVERIFY(ids.contains(QLatin1StringView(keys::kExists)));
    QVERIFY(ids.contains(QLatin1StringView("window.title")));
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/i18n/ptcdrop_en.qm")));
    const InstalledTable table(locale);
    QVERIFY(table.loaded());
    QCOMPARE(table.translator().filePath(), file);

    for (const QString& id : ids) {
        const QByteArray utf8 = id.toUtf8();
        const QString text = table.translator().translate(nullptr, utf8.constData());
        QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("no text for ") + id));
        const QString englishText = english.translate(nullptr, utf8.constData());
        QVERIFY2(placeholders(text) == placeholders(englishText),
                 qPrintable(id + QStringLiteral(": placeholders differ from English: ") + text));
    }
}

QTEST_GUILESS_MAIN(TestStrings)
#include "tst_strings.moc"
