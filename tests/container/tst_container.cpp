// SPDX-License-Identifier: MIT
// Tests of the container builder and of the fields readers take from a container.
#include "format/ContainerBuilder.h"
#include "ExactBuffer.h"
#include "format/PtcFormat.h"
#include "TestBytes.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>

using namespace ptcdrop;

namespace {

// The layout is spelt out here in literals, apart from the code's own constants, so that a
// wrong constant there shows up as a difference.
const QByteArray kResourceHeader = "PETC0100RGRP";

// MD5 of the prefix "MIRELKAS" followed by the bytes from offset 36 of a container: the resource
// header, the payload and its zero fill. The name and the other fields before offset 36 never
// enter it. The payload must not exceed 49152 bytes.
QByteArray expectedDigest(const QByteArray& payload)
{
    return QCryptographicHash::hash(QByteArray("MIRELKAS") + kResourceHeader + payload +
                                        zeros(49152 - payload.size()),
                                    QCryptographicHash::Md5);
}

} // namespace

// Each slot checks a container against literal offsets, or checks the digest and field readers
// against containers made by convertDataToPTC.
class TestContainer : public QObject
{
    Q_OBJECT

private slots:
    void emptyPayloadNamedA();
    void layout_data();
    void layout();
    void namesChangeOnlyTheNameField();
    void digestCoversPayloadNotName();
    void digestInSlices_data();
    void digestInSlices();
    void fieldsOfShortFiles_data();
    void fieldsOfShortFiles();
};

// The whole container, byte by byte; the digest was worked out separately with md5sum over
// "MIRELKAS", "PETC0100RGRP" and 49152 zero bytes.
void TestContainer::emptyPayloadNamedA()
{
    // The expected container, field by field: "PX01"; the data size 0x0000C00C little-endian,
    // which is 49164, the 12-byte resource header plus the 49152-byte payload area; a field
    // holding 2; the eight-byte name; the MD5; the resource header; and the zero-filled payload.
    // Offsets are 0, 4, 8, 12, 20, 36 and 48, so 48 + 49152 = 49200 bytes.
    const QByteArray expected = QByteArray("PX01") + QByteArray("\x0C\xC0\0\0\x02\0\0\0", 8) +
                                QByteArray("A\0\0\0\0\0\0\0", 8) +
                                QByteArray::fromHex("c210b257213b3c34d30708bf3d2255cf") +
                                kResourceHeader + zeros(49152);
    // Guards the literal itself, so that a mistyped length above fails here and not as a confusing
    // mismatch below.
    QCOMPARE(expected.size(), 49200);

    QCOMPARE(convertDataToPTC(QByteArray(), "A"), expected);
}

void TestContainer::layout_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("nameField"); // bytes 12-19

    // Seed 1 makes the rows repeatable; 49152 bytes fills the payload area exactly, so this
    // payload leaves no zero fill.
    const QByteArray full = randomBytes(49152, 1);
    // clang-format off
    QTest::newRow("empty payload")     << QByteArray()          << QByteArray("A")           << QByteArray("A\0\0\0\0\0\0\0", 8);
    QTest::newRow("1 byte")            << QByteArray("\xFF")    << QByteArray("NOTES")       << QByteArray("NOTES\0\0\0", 8);
    QTest::newRow("1 zero byte")       << zeros(1)              << QByteArray("NOTES")       << QByteArray("NOTES\0\0\0", 8);
    // Leaves exactly one byte of zero fill, at offset 49199.
    QTest::newRow("one short of full") << full.chopped(1)       << QByteArray("NOTES_0")     << QByteArray("NOTES_0\0", 8);
    QTest::newRow("full, no fill")     << full                  << QByteArray("NOTES_1")     << QByteArray("NOTES_1\0", 8);
    // An empty name gives an all-zero field.
    QTest::newRow("name of 0 bytes")   << QByteArray("data")    << QByteArray()              << zeros(8);
    QTest::newRow("name of 2 bytes")   << QByteArray("data")    << QByteArray("AB")          << QByteArray("AB\0\0\0\0\0\0", 8);
    QTest::newRow("name of 8 bytes")   << QByteArray("data")    << QByteArray("ABCDEFGH")    << QByteArray("ABCDEFGH");
    // Names are cut to eight bytes with no terminating zero, and the bytes past the field are
    // dropped.
    QTest::newRow("name of 11 bytes")  << QByteArray("data")    << QByteArray("ABCDEFGHIJK") << QByteArray("ABCDEFGH");
    // The name ends at its first zero byte; "CD" after it is not copied into the field.
    QTest::newRow("name ends at zero") << QByteArray("data")    << QByteArray("AB\0CD", 5)   << QByteArray("AB\0\0\0\0\0\0", 8);
    // Cut by bytes: the fifth two-byte letter loses its second byte.
    QTest::newRow("UTF-8 cut")         << QByteArray("data")    << QByteArray("ÄÖÜÄÖ")       << QByteArray("ÄÖÜÄ");
    // clang-format on
}

void TestContainer::layout()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, nameField);

    const QByteArray container = convertDataToPTC(payload, name);

    QCOMPARE(container.size(), 49200);
    QCOMPARE(container.first(4), QByteArray("PX01"));
    // The data size field is the same for every payload length, even an empty one, because the
    // payload area is always full size.
    QCOMPARE(container.sliced(4, 4), QByteArray("\x0C\xC0\0\0", 4));
    QCOMPARE(container.sliced(8, 4), QByteArray("\x02\0\0\0", 4));
    QCOMPARE(container.sliced(12, 8), nameField);
    // The digest is worked out from the payload alone, so every row checks that the name has no
    // part in it.
    QCOMPARE(container.sliced(20, 16), expectedDigest(payload));
    QCOMPARE(container.sliced(36, 12), kResourceHeader);
    QCOMPARE(container.sliced(48, payload.size()), payload);
    QCOMPARE(container.sliced(48 + payload.size()), zeros(49152 - payload.size()));

    QCOMPARE(containerDigest(container), container.sliced(20, 16));

    const ptc::ContainerFields fields = ptc::readContainerFields(container);
    QCOMPARE(fields.signature, QByteArray("PX01"));
    QCOMPARE(fields.tag, QByteArray("GRP"));
    // QByteArray(const char*) stops at the first zero. For "ABCDEFGH", which has no zero inside
    // the field, it reads the eight bytes and stops at the array's own terminator.
    QCOMPARE(fields.name, QByteArray(nameField.constData())); // up to its first zero byte
    QCOMPARE(fields.dataSize, 49164u);
    QCOMPARE(fields.fixedByte, quint8(2));
    // The payload length is the data size less the 12-byte resource header: 49164 - 12 = 49152.
    QCOMPARE(ptc::payloadLength(fields.dataSize), quint64(49152));
    QVERIFY(ptc::hasSignature(container));
}

void TestContainer::namesChangeOnlyTheNameField()
{
    const QByteArray payload = randomBytes(1000, 2);
    const QByteArray first = convertDataToPTC(payload, "AB");
    const QByteArray second = convertDataToPTC(payload, "XY");

    QCOMPARE(first.size(), second.size());
    QList<qsizetype> differences;
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first[i] != second[i])
            differences.append(i);
    }
    // Only "AB" and "XY" differ, and the digest ignores the name, so exactly offsets 12 and 13 may
    // change.
    QCOMPARE(differences, (QList<qsizetype>{12, 13}));
}

void TestContainer::digestCoversPayloadNotName()
{
    QByteArray container = convertDataToPTC(QByteArray("payload"), "NAME");
    const QByteArray stored = container.sliced(20, 16);

    // Offsets 4 and 12 both lie before offset 36, where the digested bytes begin, so the stored
    // digest must still match after each change.
    container[12] = 'X'; // name field: outside the digest
    QCOMPARE(containerDigest(container), stored);
    container[4] = 0; // data size field: outside as well
    QCOMPARE(containerDigest(container), stored);

    // Offset 49199 is the container's last byte, inside the digested zero fill.
    container[49199] = 1; // last byte of the zero fill: covered
    QVERIFY(containerDigest(container) != stored);
}

// The digest of a container fed in slices is the digest of the whole, however the slices
// fall around offset 36, where the digested bytes begin; a file longer than a container too.
void TestContainer::digestInSlices_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("slice");

    const QByteArray container = convertDataToPTC(randomBytes(1000, 2), "NAME");
    // clang-format off
    QTest::newRow("bytes one by one")     << container.first(100)              << qsizetype(1);
    QTest::newRow("slices of 7")          << container                         << qsizetype(7);
    QTest::newRow("first slice ends at 36") << container                       << qsizetype(36);
    QTest::newRow("first slice ends past 36") << container                     << qsizetype(37);
    QTest::newRow("one slice")            << container                         << container.size();
    // No byte reaches offset 36, so the digester must still give what containerDigest gives for
    // the same 20 bytes.
    QTest::newRow("shorter than 36")      << container.first(20)               << qsizetype(3);
    // Slices of 65536 do not end at the container's end, 49200, so the first slice already runs
    // past it.
    QTest::newRow("longer than a container") << container + randomBytes(70000, 3) << qsizetype(65536);
    // clang-format on
}

void TestContainer::digestInSlices()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, slice);

    ContainerDigester digester;
    for (qsizetype at = 0; at < bytes.size(); at += slice)
        digester.append(QByteArrayView(bytes).sliced(at, std::min(slice, bytes.size() - at)));
    QCOMPARE(digester.result(), containerDigest(bytes));
}

void TestContainer::fieldsOfShortFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("dataSize");
    QTest::addColumn<int>("fixedByte");

    // "LONGNAME" fills all eight bytes of the name field, so no zero follows it.
    const QByteArray built = convertDataToPTC(QByteArray("x"), "LONGNAME");
    QByteArray program = built;
    // The tag lies at offsets 45 to 47.
    program.replace(45, 3, "PRG");
    // The data size field becomes 34 12 00 00, which is 0x1234 little-endian; the upper bytes were
    // already zero.
    program[4] = char(0x34);
    program[5] = char(0x12);
    // clang-format off
    QTest::newRow("empty")            << QByteArray()     << QByteArray()       << QByteArray()      << QByteArray()          << 0u      << 0;
    QTest::newRow("2 bytes")          << QByteArray("PX") << QByteArray("PX")   << QByteArray()      << QByteArray()          << 0u      << 0;
    QTest::newRow("signature only")   << built.first(4)   << QByteArray("PX01") << QByteArray()      << QByteArray()          << 0u      << 0;
    // Five bytes hold only the low byte of the data size, 0x0C; the missing bytes count as zero.
    QTest::newRow("half a size")      << built.first(5)   << QByteArray("PX01") << QByteArray()      << QByteArray()          << 0x0Cu   << 0;
    // Nine bytes reach offset 8, so the fixed byte 2 is read while the name is still empty.
    QTest::newRow("fixed byte"      ) << built.first(9)   << QByteArray("PX01") << QByteArray()      << QByteArray()          << 49164u  << 2;
    // Fifteen bytes cut the name after offset 14, leaving "LON".
    QTest::newRow("name cut")         << built.first(15)  << QByteArray("PX01") << QByteArray()      << QByteArray("LON")     << 49164u  << 2;
    QTest::newRow("tag cut to 1")     << built.first(46)  << QByteArray("PX01") << QByteArray("G")   << QByteArray("LONGNAME") << 49164u << 2;
    QTest::newRow("tag cut to 2")     << built.first(47)  << QByteArray("PX01") << QByteArray("GR")  << QByteArray("LONGNAME") << 49164u << 2;
    QTest::newRow("header only")      << built.first(48)  << QByteArray("PX01") << QByteArray("GRP") << QByteArray("LONGNAME") << 49164u << 2;
    QTest::newRow("whole")            << built            << QByteArray("PX01") << QByteArray("GRP") << QByteArray("LONGNAME") << 49164u << 2;
    QTest::newRow("program")          << program          << QByteArray("PX01") << QByteArray("PRG") << QByteArray("LONGNAME") << 0x1234u << 2;
    // The tag stops at its zero byte, so "P" after it is not read.
    QTest::newRow("zero in tag")      << built.first(45) + QByteArray("G\0P", 3) << QByteArray("PX01") << QByteArray("G") << QByteArray("LONGNAME") << 49164u << 2;
    // clang-format on
}

void TestContainer::fieldsOfShortFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, name);
    QFETCH(quint32, dataSize);
    QFETCH(int, fixedByte);
    const ExactBuffer exact(bytes);

    const ptc::ContainerFields fields = ptc::readContainerFields(exact.bytes());
    QCOMPARE(fields.signature, signature);
    QCOMPARE(fields.tag, tag);
    QCOMPARE(fields.name, name);
    QCOMPARE(fields.dataSize, dataSize);
    QCOMPARE(int(fields.fixedByte), fixedByte);
    // A two-byte "PX", or any file shorter than four bytes, has no signature.
    QCOMPARE(ptc::hasSignature(exact.bytes()), signature == "PX01");
}

QTEST_GUILESS_MAIN(TestContainer)
#include "tst_container.moc"
