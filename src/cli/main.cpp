// SPDX-License-Identifier: MIT
// ptcdrop-cli: converts the given files exactly as one drop on the window would.
#include "cli/CliOptions.h"
#include "engine/CommandLine.h"
#include "cli/Console.h"
#include "cli/ConsoleAlert.h"
#include "platform/ConsoleStreams.h"
#include "format/PathBytes.h"
#include "engine/Conversion.h"
#include "engine/DroppedNames.h"
#include "engine/FileDescription.h"
#include "cli/FileReport.h"
#include "platform/FileSystem.h"
#include "cli/HelpText.h"
#include "cli/Invocation.h"
#include "engine/Messages.h"
#include "format/PathBytes.h"
#include "cli/ProgressLine.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QThread>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int kExitAlerted = 1;
constexpr int kExitUsage = 2;

// The argument at fault is shown as a message shows a name: escapes, not control characters
// (readableBytes() where the message is made).
int usageError(ptcdrop::Console& console, const QString& message)
{
    console.printErr("ptcdrop-cli: " + message.toUtf8() + '\n' +
                     qtTrId("cli.usage.try").toUtf8() + '\n');
    return kExitUsage;
}

// A full disk or a closed pipe must not pass for a clean run.
int withOutputChecked(ptcdrop::Console& console, int status)
{
    if (!console.outputFailed())
        return status;
    console.printErr("ptcdrop-cli: " + qtTrId("cli.outputFailed").toUtf8() + '\n');
    return std::max(status, kExitAlerted);
}

// Describes every file and writes nothing; a name that is not text is reported unreadable; 1 when a
// file could not be read or a container's digest does not match its bytes.
int inspect(ptcdrop::Console& console, const QList<QByteArray>& arguments, bool json)
{
    bool fault = false;
    for (const QByteArray& argument : arguments) {
        const std::optional<QString> file = ptcdrop::pathFromBytes(argument);
        const ptcdrop::Inspection inspection =
            file ? ptcdrop::inspectFile(*file, *file) : ptcdrop::inspectUnnamable(argument);
        fault = fault || inspection.isFault();
        if (json)
            console.printOut(ptcdrop::jsonLine(ptcdrop::inspectionJson(inspection)));
        else
            console.printOut(ptcdrop::inspectionText(inspection).toUtf8());
    }
    return withOutputChecked(console, fault ? kExitAlerted : 0);
}

ptcdrop::FileReport::Form reportForm(const ptcdrop::Invocation& invocation)
{
    using Form = ptcdrop::FileReport::Form;
    if (invocation.json)
        return Form::Json;
    if (invocation.dryRun)
        return Form::Planned;
    return invocation.verbose ? Form::Verbose : Form::Quiet;
}

// One drop of the files, or the join of their series, with what the options ask for.
int convert(ptcdrop::Console& console, const ptcdrop::Invocation& invocation,
            const std::optional<QString>& outputFolder)
{
    ptcdrop::ConsoleAlert shown(console);
    ptcdrop::FileReport report(shown, console, reportForm(invocation), invocation.dryRun);
    const bool gzip = invocation.gzip;
    ptcdrop::Conversion conversion(report, [gzip] { return gzip; });
    conversion.setJobs(invocation.jobs);
    conversion.setFileDone(
        [&report](const ptcdrop::FileOutcome& outcome) { report.fileDone(outcome); });
    if (invocation.dryRun)
        conversion.setOutputPolicy(ptcdrop::OutputPolicy::DryRun);
    else if (invocation.noClobber)
        conversion.setOutputPolicy(ptcdrop::OutputPolicy::KeepExisting);
    if (outputFolder)
        conversion.setOutputFolder(*outputFolder);
    conversion.setTrash(invocation.trash);

    std::unique_ptr<ptcdrop::ProgressLine> progress;
    if (invocation.progress && ptcdrop::console::errorIsTerminal()) {
        progress = std::make_unique<ptcdrop::ProgressLine>(console, ptcdrop::console::errorColumns);
        conversion.setProgress(
            [line = progress.get()](const ptcdrop::BatchProgress& step) { line->update(step); });
    }
    if (invocation.mode == ptcdrop::Invocation::Mode::Join)
        ptcdrop::joinDroppedNames(conversion, report, invocation.files);
    else
        ptcdrop::convertDroppedNames(conversion, report, invocation.files);
    if (progress)
        progress->stop();
    report.finish();
    return withOutputChecked(console, shown.count() > 0 ? kExitAlerted : 0);
}

} // namespace

int main(int argc, char* argv[])
{
    // An interrupted batch leaves no temporary behind, and ends with the signal's status.
    ptcdrop::fs::setUpProcess();
    ptcdrop::console::keepRunningOnClosedOutput();

    // The application object is given no argument: Qt would take the ones that look like its
    // own ("-qmljsdebugger=...") out of the list.
    const QList<QByteArray> arguments = ptcdrop::argumentsOf(argc, argv);
    int applicationArgc = 1;
    QCoreApplication app(applicationArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ptcdrop-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PTCDROP_VERSION));

    QTranslator strings;
    ptcdrop::loadStringTable(strings, QLocale::system());
    QCoreApplication::installTranslator(&strings);

    ptcdrop::Console console;
    const QList<ptcdrop::CliOption> options = ptcdrop::cliOptions();
    const ptcdrop::Invocation invocation =
        ptcdrop::readInvocation(arguments, options, QThread::idealThreadCount());
    if (!invocation.error.isEmpty())
        return usageError(console, invocation.error);
    switch (invocation.mode) {
    case ptcdrop::Invocation::Mode::Help:
        console.printOut(ptcdrop::HelpText(options).text().toUtf8());
        return withOutputChecked(console, 0);
    case ptcdrop::Invocation::Mode::Version:
        console.printOut(QCoreApplication::applicationName().toUtf8() + ' ' +
                         QCoreApplication::applicationVersion().toUtf8() + '\n');
        return withOutputChecked(console, 0);
    case ptcdrop::Invocation::Mode::Inspect:
        return inspect(console, invocation.files, invocation.json);
    case ptcdrop::Invocation::Mode::Convert:
    case ptcdrop::Invocation::Mode::Join:
        break;
    }

    // The folder must exist before anything is converted into it; a name that is not text
    // could reach another folder, as a FILE could.
    std::optional<QString> outputFolder;
    if (!invocation.outputFolder.isEmpty()) {
        const QString shown = ptcdrop::readableBytes(invocation.outputFolder);
        outputFolder = ptcdrop::pathFromBytes(invocation.outputFolder);
        if (!outputFolder)
            return usageError(console, qtTrId("cli.usage.outputDirName").arg(shown));
        const std::optional<ptcdrop::fs::PathInfo> info = ptcdrop::fs::pathInfo(*outputFolder);
        if (!info || !info->isDirectory)
            return usageError(console, qtTrId("cli.usage.outputDir").arg(shown));
    }
    // A relative name stays relative: the system resolves it from the working folder even
    // where that folder's own path is too long to be spelled out, and "link/.." keeps
    // meaning what the system makes of it (the link target's parent). Outputs land beside
    // each source all the same, since the save folder is derived from the name as given.
    return convert(console, invocation, outputFolder);
}
