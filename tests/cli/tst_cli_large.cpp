// SPDX-License-Identifier: MIT
// ptcdrop-cli on inputs of 4 GiB: run apart from the everyday tests under the label "large",
// since hashing such a file three times takes half a minute.
#include "CliHarness.h"
#include "format/ContainerBuilder.h"
#include "format/PtcFormat.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <sys/resource.h>

class TestCliLarge : public QObject
{
    Q_OBJECT

private slots:
    void inspectLargeContainerInBoundedMemory();
};

// --inspect reads a container of any size in bounded memory: a 4 GiB container (its
// header and payload, then a hole of zeros) under an address-space limit of about 1 GB,
// which holding the file would need four times over. The digest covers it to its end.
void TestCliLarge::inspectLargeContainerInBoundedMemory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("The sanitizer reserves far more address space than any limit leaves");
#endif
    constexpr qint64 kLength = qint64(4) << 30;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray container = convertDataToPTC("a payload", "HUGE");
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(ptc::kDigestPrefix));
    hash.addData(QByteArrayView(container).sliced(ptc::kDigestedOffset));
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = kLength - container.size(); left > 0; left -= zeros.size())
        hash.addData(QByteArrayView(zeros).first(qsizetype(std::min<qint64>(left, zeros.size()))));
    container.replace(ptc::kDigestOffset, ptc::kDigestLength, hash.result());
    {
        QFile file(dir.filePath(QStringLiteral("HUGE.ptc")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(container), container.size());
        QVERIFY(file.resize(kLength));
    }
    const auto limited = [] {
        const rlimit limit{rlim_t(1000000) * 1024, rlim_t(1000000) * 1024};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    const QByteArray lengthLine = "  file length:  4294967296 bytes\n";

    const Run whole = runCli({"--inspect", "HUGE.ptc"}, dir.path(), limited);
    QCOMPARE(whole.errLines, QStringList());
    QVERIFY2(whole.out.contains(lengthLine), whole.out.constData());
    QVERIFY2(whole.out.contains("  digest:       matches\n"), whole.out.constData());
    QCOMPARE(whole.exitCode, 0);

    // One byte changed at the very end: the digest no longer matches.
    {
        QFile file(dir.filePath(QStringLiteral("HUGE.ptc")));
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(kLength - 1));
        QCOMPARE(file.write("x", 1), qint64(1));
    }
    const Run changed = runCli({"--inspect", "HUGE.ptc"}, dir.path(), limited);
    QCOMPARE(changed.errLines, QStringList());
    QVERIFY2(changed.out.contains(lengthLine), changed.out.constData());
    QVERIFY2(changed.out.contains("  digest:       does not match"), changed.out.constData());
    QCOMPARE(changed.exitCode, 1);
}

QTEST_GUILESS_MAIN(TestCliLarge)
#include "tst_cli_large.moc"
