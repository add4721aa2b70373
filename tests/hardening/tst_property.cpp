// SPDX-License-Identifier: MIT
// Property test of the whole conversion: random batches of plain files and random or
// mangled containers under random names, through the real ptcdrop-cli, with the switch on
// and off. Set PTCDROP_PROPERTY_SEED to replay a failure, PTCDROP_PROPERTY_BATCHES for more.
#include "HardeningSupport.h"

#include "format/Classification.h"
#include "format/ContainerBuilder.h"
#include "format/Extraction.h"
#include "codec/Gzip.h"
#include "format/Naming.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace ptcdrop;
using namespace hardening;

namespace {

// Fixed seed used when PROPERTY_SEED is unset or unparsable, so plain runs of the test always
// replay the same sequence of batches.
constexpr quint32 kDefaultSeed = 20240917;
constexpr int kDefaultBatches = 60;

quint32 seedFromEnvironment()
{
    bool ok = false;
    // An unset variable gives an empty string, whose toUInt fails and leaves ok false, so the
    // default is used.
    const quint32 seed = qEnvironmentVariable("PTCDROP_PROPERTY_SEED").toUInt(&ok);
    return ok ? seed : kDefaultSeed;
}

int batchesFromEnvironment()
{
    bool ok = false;
    const int batches = qEnvironmentVariableIntValue("PTCDROP_PROPERTY_BATCHES", &ok);
    // Zero, negative or non-numeric values fall back to the default rather than running no
    // batches.
    return ok && batches > 0 ? batches : kDefaultBatches;
}

// Random inputs of the kinds users drop.
class Generator
{
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    // Returns a value in [0, bound), so below(1) is always 0; callers pass at least 1.
    int below(int bound) { return int(m_random.bounded(bound)); }
    // Of the 100 equally likely values 0..99, exactly percent of them lie below percent, so
    // chance(40) is true 40% of the time.
    bool chance(int percent) { return below(100) < percent; }

    QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(m_random.bounded(256));
        return bytes;
    }

    // Text compresses well, so switched-on packing of large files may fit one piece.
    QByteArray compressible(qsizetype size)
    {
        static const QByteArray words[] = {"alpha ", "beta ", "gamma\n", "%@ ", "\0\0", "PX01"};
        QByteArray bytes;
        while (bytes.size() < size)
            bytes += words[below(6)];
        // The last word may overshoot the requested size, so the result is cut back to exactly
        // size bytes.
        bytes.truncate(size);
        return bytes;
    }

    QByteArray plainContent()
    {
        static const qsizetype edges[] = {0, 1, 47, 48, 200, 49151, 49152, 49153, 2 * 49152};
        // 40% of files take one of the nine edge sizes (empty, one byte, sizes around 49152); the
        // rest are uniform below 3000 (80% of those) or below 150000.
        const qsizetype size = chance(40) ? edges[below(9)] : below(chance(80) ? 3000 : 150000);
        return chance(50) ? randomBytes(size) : compressible(size);
    }

    // A name field of 0 to 10 bytes: letters, "/", dots, invalid UTF-8.
    QByteArray nameField()
    {
        static const QByteArray pieces[] = {"A",   "NOTES", "_",        ".",    "..",      "/",
                                            "../", "%@",    "\xc3\x9f", "\xff", "\xe6\xbc"};
        QByteArray field;
        // Zero to three pieces, so an empty name field comes up a quarter of the time; the cut to
        // 10 bytes can split a multibyte piece.
        for (int i = below(4); i > 0; --i)
            field += pieces[below(11)];
        return field.left(10);
    }

    QByteArray containerContent()
    {
        QByteArray payload;
        switch (below(4)) {
        case 0:
            // Every case keeps the payload at most 49152 bytes, so each container content stays
            // within that bound before mangling.
            payload = randomBytes(below(49153));
            break;
        case 1: // a gzip stream, short ones included (their length field ends in zeros)
            payload = gzippedData(compressible(1 + below(chance(50) ? 255 : 40000))).value();
            payload.truncate(49152);
            break;
        case 2:
            payload = gzippedData(randomBytes(1 + below(1000))).value();
            break;
        default:
            payload = compressible(below(49153));
        }
        // The clean container is built first and only then mangled, so one build routine covers
        // both well-formed and broken inputs.
        QByteArray container = convertDataToPTC(payload, nameField());
        mangle(container);
        return container;
    }

    // A file name: dots, underscores, "%@", non-ASCII, leading dots, very long stems.
    QString fileName(bool container)
    {
        static const QString pieces[] = {
            QStringLiteral("notes"), QStringLiteral("a"),    QStringLiteral("_"),
            QStringLiteral("."),     QStringLiteral("%@"),   QStringLiteral("ß"),
            QStringLiteral("é"),     QStringLiteral("漢字"), QStringLiteral("𝄞"),
            QStringLiteral("-x"),    QStringLiteral("Ab"),   QStringLiteral("%s%n")};
        // A leading dot makes hidden names in 15% of cases; together with the "." piece it can
        // also produce "." or "..", which checkBatch skips.
        QString stem = chance(15) ? QStringLiteral(".") : QString();
        for (int i = 1 + below(4); i > 0; --i)
            stem += pieces[below(12)];
        if (chance(10))
            stem += QString(150 + below(80), u'L');
        static const char* containerEndings[] = {".ptc", ".PTC", ".Ptc", ".ptc", ".bin"};
        // The plain endings include ".ptc" and the container endings include ".bin", so ending and
        // content disagree in both directions.
        static const char* plainEndings[] = {".txt", "", ".tar.gz", ".ptc", ".dat", "_"};
        const QString ending =
            QLatin1StringView(container ? containerEndings[below(5)] : plainEndings[below(6)]);
        // A file name holds at most 255 bytes.
        while ((stem + ending).toUtf8().size() > 255)
            stem.chop(1);
        // A chop can split a surrogate pair such as the one for 𝄞, leaving a lone high surrogate,
        // which is dropped here.
        if (stem.back().isHighSurrogate())
            stem.chop(1);
        return stem + ending;
    }

private:
    void mangle(QByteArray& container)
    {
        // 30% of containers stay intact; the rest get zero to two damages, which may stack.
        if (chance(30))
            return;
        for (int i = below(3); i > 0; --i) {
            switch (below(6)) {
            case 0: // a truncated download
                // Any length from empty to the full container, bound included, so an untouched
                // size is possible.
                container.truncate(below(int(container.size()) + 1));
                break;
            case 1: {
                static const QByteArray tags[] = {"PRG", "PRG", "GR\0", "grp", "\0RP", "XYZ"};
                // Overwrites bytes 45 to 47, only when the container reaches that far.
                if (container.size() >= 48)
                    container.replace(45, 3, tags[below(6)]);
                break;
            }
            case 2: // a lying data size
                if (container.size() >= 6) {
                    // Half the time the size is tiny (below 24), the rest anywhere in 16 bits;
                    // stored little-endian in bytes 4 and 5.
                    const quint16 size = quint16(chance(50) ? below(24) : below(65536));
                    container[4] = char(size & 0xff);
                    container[5] = char(size >> 8);
                }
                break;
            case 3:
                // One to eight single-bit flips at random positions; the emptiness check guards
                // the bounded call against a bound of zero.
                for (int flips = 1 + below(8); flips > 0 && !container.isEmpty(); --flips)
                    container[below(int(container.size()))] ^= char(1 << below(8));
                break;
            case 4: // a damaged signature
                if (container.size() >= 1)
                    container[below(int(std::min<qsizetype>(4, container.size())))] ^= 0x20;
                break;
            default: // data after the container
                container += randomBytes(below(500));
            }
        }
    }

    // Every random choice in a run comes from this one generator, so a seed fixes the whole run.
    QRandomGenerator m_random;
};

// A file written for one batch, with the exact bytes it holds, used later to predict and check
// outputs.
struct Source
{
    QString path;
    QByteArray bytes;
};

} // namespace

class PropertyTest : public QObject
{
    Q_OBJECT

private slots:
    void randomBatchesLoseNothing();

private:
    void checkBatch(int index);

    quint32 m_seed = 0;
    // Held as optional because the generator can be built only once the seed is read in the test
    // slot.
    std::optional<Generator> m_generator;
    // Seed, batch and command line, prefixed to every failure message so a failure can be
    // replayed.
    QString m_context;
    // What the batches exercised, printed at the end so that a generator that stopped
    // producing some kind of case shows.
    int m_files = 0;
    int m_outputs = 0;
    int m_alertRuns = 0;
};

void PropertyTest::randomBatchesLoseNothing()
{
    m_seed = seedFromEnvironment();
    // One generator serves all batches, so batch n depends on the batches before it; replaying a
    // failure needs the same seed from batch 0.
    m_generator.emplace(m_seed);
    const int batches = batchesFromEnvironment();
    for (int index = 0; index < batches; ++index) {
        checkBatch(index);
        // A failed QVERIFY inside checkBatch returns only from checkBatch, so the loop checks the
        // failure state itself and stops at the first failing batch.
        if (QTest::currentTestFailed()) {
            qWarning("property test failed with PTCDROP_PROPERTY_SEED=%u (batch %d)", m_seed,
                     index);
            return;
        }
    }
    qInfo("%d batches (seed %u): %d files, %d outputs, %d runs with alerts", batches, m_seed,
          m_files, m_outputs, m_alertRuns);
}

void PropertyTest::checkBatch(int index)
{
    Generator& generate = *m_generator;
    m_context = QStringLiteral("seed %1, batch %2").arg(m_seed).arg(index);
    // The directory and everything in it are removed when root goes out of scope at the end of the
    // batch.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QStringList folders = {root.filePath(QStringLiteral("one")),
                                 root.filePath(QStringLiteral("two"))};
    for (const QString& folder : folders)
        QVERIFY(QDir().mkdir(folder));
    // A folder that is never given to the tool; the snapshot comparison catches any write or
    // change there.
    QVERIFY(QDir().mkdir(root.filePath(QStringLiteral("outside"))));
    QVERIFY(writeFile(root.filePath(QStringLiteral("outside/keep.txt")), "untouched"));

    QList<Source> sources;
    QSet<QString> taken;
    // One to six candidates; duplicates and names that resolve to "." or ".." are skipped, so a
    // batch may hold fewer files.
    for (int count = 1 + generate.below(6); count > 0; --count) {
        const bool container = generate.chance(55);
        const QString folder = folders[generate.below(2)];
        const QString path = folder + u'/' + generate.fileName(container);
        if (taken.contains(path) || path.endsWith(u'/' + QStringLiteral(".")) ||
            path.endsWith(u'/' + QStringLiteral("..")))
            continue;
        taken.insert(path);
        sources.append({path, container ? generate.containerContent() : generate.plainContent()});
        QVERIFY2(writeFile(path, sources.last().bytes), qPrintable(m_context + u' ' + path));
    }
    const bool gzip = generate.chance(50);
    QStringList arguments;
    if (gzip)
        arguments << QStringLiteral("--gzip");
    // Ends option parsing, so no source path is read as an option.
    arguments << QStringLiteral("--");
    for (const Source& source : sources)
        arguments << source.path;
    m_context += QStringLiteral(": ptcdrop-cli ") + arguments.join(u' ');
    // Keyed by path relative to root, as the section calls below rely on: first section is the
    // folder, the rest the file name.
    const QMap<QString, QByteArray> before = snapshot(root.path());

    const CliRun run = runCli(arguments);
    QVERIFY2(run.finished, qPrintable(m_context));
    // The exit status says whether an alert was shown, and every line is one alert.
    // The exit status says whether an alert was shown. (Alert lines are not split here: an
    // argument may hold a line break, see tst_hardening's alertStaysOneLine.)
    QVERIFY2(run.exitCode == (run.errorText.isEmpty() ? 0 : 1),
             qPrintable(m_context + QStringLiteral("\nexit %1, stderr:\n").arg(run.exitCode) +
                        run.errorText));
    // Any alert output must start with the tool's prefix and end with a newline.
    QVERIFY2(run.errorText.isEmpty() ||
                 (run.errorText.startsWith(QStringLiteral("ptcdrop-cli: ")) &&
                  run.errorText.endsWith(u'\n')),
             qPrintable(m_context + u'\n' + run.errorText));
    QVERIFY2(run.standardOutput.isEmpty(), qPrintable(m_context));

    QMap<QString, QByteArray> after = snapshot(root.path());
    m_files += int(sources.size());
    m_outputs += int(after.size() - before.size());
    m_alertRuns += run.exitCode == 1 ? 1 : 0;
    // Every file that was there, sources included, is byte-identical.
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.take(it.key()) == it.value(),
                 qPrintable(m_context + QStringLiteral("\nchanged: ") + it.key()));

    // What is new lies in a source's folder and is a container or a payload of a source.
    for (auto it = after.begin(); it != after.end(); ++it) {
        const QString relative = it.key();
        const QString fileName = relative.section(u'/', 1);
        const QString folder = root.filePath(relative.section(u'/', 0, 0));
        const QString where = m_context + QStringLiteral("\nunexpected output: ") + relative;
        // Outputs may lie only directly in "one" or "two", never in "outside", the root or a
        // subfolder.
        QVERIFY2(folders.contains(folder) && !fileName.contains(u'/'), qPrintable(where));
        if (fileName.endsWith(QLatin1StringView(".ptc"))) {
            QVERIFY2(isWellFormedContainer(it.value()), qPrintable(where));
            // The name field is the piece name's UTF-8 form cut to 8 bytes.
            const QByteArray pieceName = fileName.chopped(4).toUtf8().left(8);
            QVERIFY2(it.value().mid(12, 8) == pieceName + QByteArray(8 - pieceName.size(), '\0'),
                     qPrintable(where));
            continue;
        }
        bool extracted = false;
        for (const Source& source : sources) {
            if (!source.path.startsWith(folder + u'/'))
                continue;
            // Sources without a tag get neither extraction, so output stays empty and cannot
            // match.
            const QString tag = containerTag(source.path, source.bytes).value_or(QString());
            std::optional<Extracted> output;
            if (tag == QLatin1StringView("GRP"))
                output = extractGRP(source.bytes, gzip);
            else if (tag == QLatin1StringView("PRG"))
                output = extractPRG(source.bytes);
            if (output && output->fileName == fileName && output->content == it.value()) {
                extracted = true;
                break;
            }
        }
        QVERIFY2(extracted, qPrintable(where));
    }

    // A run without alerts converted everything: each source has its (first) output.
    if (run.exitCode != 0)
        return;
    for (const Source& source : sources) {
        const QString folder = source.path.section(u'/', 0, -2);
        const QString tag = containerTag(source.path, source.bytes).value_or(QString());
        QString expected;
        if (tag.isEmpty()) {
            // With the switch on, a plain source is packed first, except an empty one, which stays
            // empty.
            const QByteArray packed =
                gzip && !source.bytes.isEmpty() ? gzippedData(source.bytes).value() : source.bytes;
            // The packed size, not the source size, decides between one and several pieces; only
            // the first piece's name (index 0) is checked.
            const bool multiPiece = packed.size() >= ptc::kPayloadSize;
            expected =
                pieceName(name(source.path, !multiPiece), 0, multiPiece) + QStringLiteral(".ptc");
        } else {
            // Any tag other than GRP goes to extractPRG.
            expected = (tag == QLatin1StringView("GRP") ? extractGRP(source.bytes, gzip)
                                                        : extractPRG(source.bytes))
                           .fileName;
        }
        QVERIFY2(QFileInfo::exists(folder + u'/' + expected),
                 qPrintable(m_context + QStringLiteral("\nsilently not written: ") + expected));
    }
}

// Builds a main with a QCoreApplication, since the test needs no GUI.
QTEST_GUILESS_MAIN(PropertyTest)
#include "tst_property.moc"
