// SPDX-License-Identifier: MIT
// What the tests of ptcdrop-cli share: running the real binary, folders of files to run it
// on and compare after, and the containers and message lines the tests expect.
#pragma once

#include "format/ContainerBuilder.h"
#include "format/PtcFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace ptcdrop;

using Files = QMap<QString, QByteArray>;

inline const QString kTry = QStringLiteral("Try 'ptcdrop-cli --help' for more information.");

// A usage error or another line about no one file.
inline QString alertLine(const QString& text)
{
    return QStringLiteral("ptcdrop-cli: ") + text;
}

// A message about `file` (as it was given): "ptcdrop-cli: FILE: TEXT".
inline QString fileLine(const QString& file, const QString& text)
{
    return alertLine(file + QStringLiteral(": ") + text);
}

inline QString lastComponent(const QString& file)
{
    return file.section(u'/', -1);
}

// The English texts of the string table, as a user reads them.
inline QString directoryLine(const QString& folder)
{
    return fileLine(
        folder,
        QStringLiteral("Folders cannot be converted. Drop files only; nothing was converted."));
}
inline QString resourceLine(const QString& file, const QString& tag)
{
    return fileLine(
        file,
        QStringLiteral("The container holds a resource of type “%1”, which cannot be converted.")
            .arg(tag));
}
// With `error`, the system's reason follows the text, as the program shows it.
inline QString saveLine(const QString& file, const QString& name, int error = 0)
{
    QString line = fileLine(file, QStringLiteral("The file “%1” could not be saved.").arg(name));
    if (error != 0)
        line += u' ' + QString::fromLocal8Bit(std::strerror(error));
    return line;
}
// A name refused for the batch's sake: an earlier file of it wrote the name, or the name is
// one of its own files.
inline QString writtenLine(const QString& file, const QString& name)
{
    return saveLine(file, name) + QStringLiteral(" An earlier file of this batch wrote it.");
}
inline QString ownFileLine(const QString& file, const QString& name)
{
    return saveLine(file, name) + QStringLiteral(" It is one of the files of this batch.");
}
inline QString unzipLine(const QString& file)
{
    return fileLine(file,
                    QStringLiteral("The payload of “%1” could not be decompressed. If it is one "
                                   "piece of a longer series, join the whole series with File › "
                                   "Join Pieces… (ptcdrop-cli --join).")
                        .arg(lastComponent(file)));
}
inline QString readLine(const QString& file)
{
    return fileLine(file, QStringLiteral("The file “%1” could not be read; it was not converted.")
                              .arg(lastComponent(file)));
}

// A name that is not text is the file its message is about, shown as the message shows it.
inline QString nameLine(const QString& shown)
{
    return fileLine(shown,
                    QStringLiteral("The name “%1” is not valid UTF-8 text (the bytes shown as "
                                   "\\xNN), so it could name another file; nothing was "
                                   "converted.")
                        .arg(shown));
}

inline QByteArray padded(QByteArray bytes, qsizetype length)
{
    bytes.append(QByteArray(length - bytes.size(), '\0'));
    return bytes;
}

inline QByteArray withTag(QByteArray container, QByteArrayView tag)
{
    return container.replace(ptc::kTagOffset, ptc::kTagLength, tag.toByteArray());
}

inline QByteArray withDataSize(QByteArray container, quint16 dataSize)
{
    container[ptc::kDataSizeOffset] = char(dataSize & 0xff);
    container[ptc::kDataSizeOffset + 1] = char(dataSize >> 8);
    return container;
}

// Stores the digest the bytes require, as a container of that content would carry it.
inline QByteArray resealed(QByteArray container)
{
    return container.replace(ptc::kDigestOffset, ptc::kDigestLength, containerDigest(container));
}

// A "PRG" container of 200 bytes whose data size is 164: program text at 60..199.
inline QByteArray programContainer()
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text.append(char('a' + i % 26));
    QByteArray container = convertDataToPTC(text, "PROG");
    container = withDataSize(withTag(container, ptc::kTagPRG), 164);
    container.truncate(200);
    return resealed(container);
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QStringList errLines;
};

// The environment the CLI runs in: the test's own, in the C locale unless `settings`
// ("NAME=VALUE") say otherwise.
inline QProcessEnvironment cliEnvironment(const QStringList& settings = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under the sanitizers a refused huge allocation must come back as a failure, as it
    // does in a normal build, instead of ending the process.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":allocator_may_return_null=1"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));
    for (const QString& setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return environment;
}

inline Run runProgram(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory, const std::function<void()>& childSetup = {},
                      const QStringList& settings = {})
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.setProcessEnvironment(cliEnvironment(settings));
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError());
    run.errLines = err.split(u'\n', Qt::SkipEmptyParts);
    return run;
}

inline Run runCli(const QStringList& arguments, const QString& workingDirectory,
                  const std::function<void()>& childSetup = {}, const QStringList& settings = {})
{
    return runProgram(QStringLiteral(PTCDROP_CLI), arguments, workingDirectory, childSetup,
                      settings);
}

// The CLI with arguments that need not be text: each goes through the shell as octal
// escapes that printf turns back into its bytes.
inline Run runCliBytes(const QList<QByteArray>& arguments, const QString& workingDirectory)
{
    QStringList shellArguments{
        QStringLiteral("-c"),
        QStringLiteral("cli=$1; shift; for a do set -- \"$@\" \"$(printf \"$a\")\"; shift; done; "
                       "exec \"$cli\" \"$@\""),
        QStringLiteral("sh"), QStringLiteral(PTCDROP_CLI)};
    for (const QByteArray& argument : arguments) {
        QString escaped;
        for (const char byte : argument)
            escaped += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
        shellArguments.append(escaped);
    }
    return runProgram(QStringLiteral("/bin/sh"), shellArguments, workingDirectory);
}

using RawFiles = QMap<QByteArray, QByteArray>;

// Removes a tree that QDir cannot: names that are not text, or deeper than a path can reach
// (rm walks it by descriptors). Declared after the QTemporaryDir, so it runs first.
struct TreeRemoval
{
    QString path;
    ~TreeRemoval() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path}); }
};

// Every entry below `root` by its bytes, hidden ones too, so that names that are not text
// stay apart; folders map to a marker.
inline void rawSnapshotInto(const QByteArray& root, const QByteArray& prefix, RawFiles& entries)
{
    DIR* folder = ::opendir(root.constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = root + '/' + name;
        struct stat info = {};
        ::lstat(path.constData(), &info);
        if (S_ISDIR(info.st_mode)) {
            entries.insert(prefix + name, QByteArrayLiteral("<folder>"));
            rawSnapshotInto(path, prefix + name + '/', entries);
            continue;
        }
        QByteArray content;
        const int fd = ::open(path.constData(), O_RDONLY);
        char buffer[65536];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            content.append(buffer, got);
        if (fd >= 0)
            ::close(fd);
        entries.insert(prefix + name, content);
    }
    ::closedir(folder);
}

inline RawFiles rawSnapshot(const QString& root)
{
    RawFiles entries;
    rawSnapshotInto(QFile::encodeName(root), QByteArray(), entries);
    return entries;
}

inline bool createRawFiles(const QString& root, const QList<QByteArray>& folders,
                           const RawFiles& files)
{
    const QByteArray base = QFile::encodeName(root) + '/';
    for (const QByteArray& folder : folders) {
        if (::mkdir((base + folder).constData(), 0777) != 0)
            return false;
    }
    for (auto it = files.begin(); it != files.end(); ++it) {
        const int fd = ::open((base + it.key()).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        const bool written =
            fd >= 0 && ::write(fd, it.value().constData(), size_t(it.value().size())) ==
                           ssize_t(it.value().size());
        if (fd >= 0)
            ::close(fd);
        if (!written)
            return false;
    }
    return true;
}

// Every entry below `root`, hidden ones too (a left-over temporary file would be one),
// with the content of each file; folders map to a marker.
inline Files snapshot(const QString& root)
{
    Files entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray content = QByteArrayLiteral("<folder>");
        if (!info.isDir()) {
            QFile file(path);
            content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<?>");
        }
        entries.insert(base.relativeFilePath(path), content);
    }
    return entries;
}

inline bool createFiles(const QString& root, const QStringList& folders, const Files& files)
{
    const QDir base(root);
    for (const QString& folder : folders) {
        if (!base.mkpath(folder))
            return false;
    }
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(base.filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// Fails with the names that differ, then with the first file whose content differs.
inline void compareTrees(const Files& actual, const Files& expected)
{
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.value(it.key()) != it.value())
            QFAIL(qPrintable(QStringLiteral("content of %1 differs (%2 bytes, expected %3)")
                                 .arg(it.key())
                                 .arg(actual.value(it.key()).size())
                                 .arg(it.value().size())));
    }
}
