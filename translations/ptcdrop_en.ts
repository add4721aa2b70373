<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ptcdrop</name>
    <message id="Directory">
        <source>Directory</source>
        <translation>Folders cannot be converted. Drop files only; nothing was converted.</translation>
    </message>
    <message id="Resource">
        <source>Resource</source>
        <translation>The container holds a resource of type “%@”, which cannot be converted.</translation>
    </message>
    <message id="Save">
        <source>Save</source>
        <translation>The file “%@” could not be saved.</translation>
    </message>
    <message id="Save.batchFile">
        <source>Save.batchFile</source>
        <translation>It is one of the files of this batch.</translation>
    </message>
    <message id="Save.written">
        <source>Save.written</source>
        <translation>An earlier file of this batch wrote it.</translation>
    </message>
    <message id="Unzip">
        <source>Unzip</source>
        <translation>The payload of “%@” could not be decompressed. If it is one piece of a longer series, join the whole series with File › Join Pieces… (ptcdrop-cli --join).</translation>
    </message>
    <message id="Read">
        <source>Read</source>
        <translation>The file “%@” could not be read; it was not converted.</translation>
    </message>
    <message id="Name">
        <source>Name</source>
        <translation>The name “%@” is not valid UTF-8 text (the bytes shown as \xNN), so it could name another file; nothing was converted.</translation>
    </message>
    <message id="Remote">
        <source>Remote</source>
        <translation>“%@” is a file on another computer; only files on this computer can be converted, so nothing was converted.</translation>
    </message>
    <message id="Trailing">
        <source>Trailing</source>
        <translation>The payload of “%@” goes on after its compressed data with bytes that are not compressed data; the file was saved without them.</translation>
    </message>
    <message id="GzipData">
        <source>GzipData</source>
        <translation>“%@” holds gzip data. Unpack the container again with “Gzip when packing, gunzip when unpacking” ticked (ptcdrop-cli --gzip) to get its text.</translation>
    </message>
    <message id="Exists">
        <source>Exists</source>
        <translation>“%@” already exists and is kept; nothing was written for this file.</translation>
    </message>
    <message id="Undo">
        <source>Undo</source>
        <translation>“%@” could not be taken back: its file’s outputs are kept as the batch wrote them.</translation>
    </message>
    <message id="JoinKind">
        <source>JoinKind</source>
        <translation>“%@” is not a GRP container, so its series cannot be joined; nothing was written.</translation>
    </message>
    <message id="JoinMissing">
        <source>JoinMissing</source>
        <translation>The piece “%@” of the series is missing; nothing was joined.</translation>
    </message>
    <message id="JoinDamaged">
        <source>JoinDamaged</source>
        <translation>The gzip data of the series is damaged at the piece “%@”, or that piece does not belong to it; nothing was joined.</translation>
    </message>
    <message id="JoinAmbiguous">
        <source>JoinAmbiguous</source>
        <translation>Two files are the piece “%@” of the series, under names that differ only in letter case; nothing was joined.</translation>
    </message>
</context>
<context>
    <name>window</name>
    <message id="window.title">
        <source>ptcdrop</source>
        <translation>ptcdrop</translation>
    </message>
    <message id="window.help">
        <source>Usage: ptcdrop [--gzip | --no-gzip] [--join] [--] [FILE...]
Opens the ptcdrop window. Files dropped on its brown area are converted beside
themselves: plain files are packed into .ptc containers, containers are unpacked.
FILEs given here are converted at once, as one drop of those files; the window
then stays open for more. When a ptcdrop window is already open in this session,
it converts the FILEs instead, after any batch it is running; this command then
ends at once. The window's gzip switch stays as the user set it, also for the
next start: --gzip and --no-gzip hold for the FILEs given here alone, and without
either the window's switch applies.

Options:
  --gzip       gzip plain files before packing, gunzip GRP payloads to .txt
  --no-gzip    neither gzip nor gunzip, whatever the window's switch says
  --join       each FILE is a piece of a series NAME_0.ptc, NAME_1.ptc, ...: join
               the whole series into NAME.dat (with --gzip: NAME.txt)
  -h, --help   show this help and exit
  -v, --version  show the version and exit
</source>
        <translation>Usage: ptcdrop [--gzip | --no-gzip] [--join] [--] [FILE...]
Opens the ptcdrop window. Files dropped on its brown area are converted beside
themselves: plain files are packed into .ptc containers, containers are unpacked.
FILEs given here are converted at once, as one drop of those files; the window
then stays open for more. When a ptcdrop window is already open in this session,
it converts the FILEs instead, after any batch it is running; this command then
ends at once. The window's gzip switch stays as the user set it, also for the
next start: --gzip and --no-gzip hold for the FILEs given here alone, and without
either the window's switch applies.

Options:
  --gzip       gzip plain files before packing, gunzip GRP payloads to .txt
  --no-gzip    neither gzip nor gunzip, whatever the window's switch says
  --join       each FILE is a piece of a series NAME_0.ptc, NAME_1.ptc, ...: join
               the whole series into NAME.dat (with --gzip: NAME.txt)
  -h, --help   show this help and exit
  -v, --version  show the version and exit
</translation>
    </message>
    <message id="window.usage.try">
        <source>Try 'ptcdrop --help' for more information.</source>
        <translation>Try 'ptcdrop --help' for more information.</translation>
    </message>
    <message id="window.hint">
        <source>Drop files on the brown area, or choose them with File › Convert Files… (Ctrl+O): plain files are packed into .ptc containers, containers are unpacked.</source>
        <translation>Drop files on the brown area, or choose them with File › Convert Files… (Ctrl+O): plain files are packed into .ptc containers, containers are unpacked.</translation>
    </message>
    <message id="window.gzip">
        <source>Gzip when packing, gunzip when unpacking</source>
        <translation>Gzip when packing, gunzip when unpacking</translation>
    </message>
    <message id="window.progress.title">
        <source>Converting – ptcdrop</source>
        <translation>Converting – ptcdrop</translation>
    </message>
    <message id="window.progress.file">
        <source>File %1 of %2: %3</source>
        <translation>File %1 of %2: %3</translation>
    </message>
    <message id="window.progress.detail">
        <source>%1 of %2 read, %3 pieces written</source>
        <translation>%1 of %2 read, %3 pieces written</translation>
    </message>
    <message id="window.progress.stopping">
        <source>Stopping…</source>
        <translation>Stopping…</translation>
    </message>
    <message id="window.progress.waiting" numerus="yes">
        <source>Then %n more file(s).</source>
        <translation>
            <numerusform>Then %n more file.</numerusform>
            <numerusform>Then %n more files.</numerusform>
        </translation>
    </message>
    <message id="window.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="window.menu.file">
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message id="window.menu.quit">
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message id="window.menu.help">
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message id="window.menu.about">
        <source>&amp;About ptcdrop</source>
        <translation>&amp;About ptcdrop</translation>
    </message>
    <message id="window.about.text">
        <source>ptcdrop %1
Converts between plain files and PTC containers. Drop files on the brown area; folders are refused.
Free software under the MIT licence.</source>
        <translation>ptcdrop %1
Converts between plain files and PTC containers. Drop files on the brown area; folders are refused.
Free software under the MIT licence.</translation>
    </message>
    <message id="window.menu.join">
        <source>&amp;Join Pieces…</source>
        <translation>&amp;Join Pieces…</translation>
    </message>
    <message id="window.join.title">
        <source>Join Pieces</source>
        <translation>Join Pieces</translation>
    </message>
    <message id="window.join.filter">
        <source>PTC pieces (*.ptc *.PTC)</source>
        <translation>PTC pieces (*.ptc *.PTC)</translation>
    </message>
    <message id="window.progress.bar">
        <source>Progress of the file</source>
        <translation>Progress of the file</translation>
    </message>
    <message id="window.menu.edit">
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message id="window.menu.convert">
        <source>&amp;Convert Files…</source>
        <translation>&amp;Convert Files…</translation>
    </message>
    <message id="window.menu.paste">
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message id="window.menu.undo">
        <source>&amp;Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message id="window.menu.manual">
        <source>&amp;Manual</source>
        <translation>&amp;Manual</translation>
    </message>
    <message id="window.convert.title">
        <source>Convert Files</source>
        <translation>Convert Files</translation>
    </message>
    <message id="window.convert.filter">
        <source>All files (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message id="window.drop.name">
        <source>Drop area</source>
        <translation>Drop area</translation>
    </message>
    <message id="window.drop.description">
        <source>Drop files here to convert them, or press Enter to choose files.</source>
        <translation>Drop files here to convert them, or press Enter to choose files.</translation>
    </message>
    <message id="window.summary.done">
        <source>Done: %1.</source>
        <translation>Done: %1.</translation>
    </message>
    <message id="window.summary.cancelled">
        <source>Cancelled: %1.</source>
        <translation>Cancelled: %1.</translation>
    </message>
    <message id="window.summary.one">
        <source>%1 → %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message id="window.summary.many">
        <source>%1 → %2 in %3</source>
        <translation>%1 → %2 in %3</translation>
    </message>
    <message id="window.summary.range">
        <source>%1 … %2 (%3)</source>
        <translation>%1 … %2 (%3)</translation>
    </message>
    <message id="window.summary.nothing">
        <source>nothing was written</source>
        <translation>nothing was written</translation>
    </message>
    <message id="window.summary.files" numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message id="window.summary.outputs" numerus="yes">
        <source>%n output(s)</source>
        <translation>
            <numerusform>%n output</numerusform>
            <numerusform>%n outputs</numerusform>
        </translation>
    </message>
    <message id="window.summary.folders" numerus="yes">
        <source>%n folder(s)</source>
        <translation>
            <numerusform>%n folder</numerusform>
            <numerusform>%n folders</numerusform>
        </translation>
    </message>
    <message id="window.summary.problems" numerus="yes">
        <source>%n problem(s) shown.</source>
        <translation>
            <numerusform>%n problem shown.</numerusform>
            <numerusform>%n problems shown.</numerusform>
        </translation>
    </message>
    <message id="window.summary.trashed" numerus="yes">
        <source>%n replaced file(s) moved to the trash.</source>
        <translation>
            <numerusform>%n replaced file moved to the trash.</numerusform>
            <numerusform>%n replaced files moved to the trash.</numerusform>
        </translation>
    </message>
    <message id="window.summary.replaced" numerus="yes">
        <source>%n file(s) replaced without a copy (no trash could be used).</source>
        <translation>
            <numerusform>%n file replaced without a copy (no trash could be used).</numerusform>
            <numerusform>%n files replaced without a copy (no trash could be used).</numerusform>
        </translation>
    </message>
    <message id="window.summary.hints" numerus="yes">
        <source>%n note(s) below.</source>
        <translation>
            <numerusform>%n note below.</numerusform>
            <numerusform>%n notes below.</numerusform>
        </translation>
    </message>
    <message id="window.details.name">
        <source>Problems and notes</source>
        <translation>Problems and notes</translation>
    </message>
    <message id="window.details.item">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="window.showOutputs">
        <source>Show &amp;Outputs</source>
        <translation>Show &amp;Outputs</translation>
    </message>
    <message id="window.showOutputs.none">
        <source>No file manager or folder viewer could show the outputs.</source>
        <translation>No file manager or folder viewer could show the outputs.</translation>
    </message>
    <message id="window.undo.button">
        <source>U&amp;ndo</source>
        <translation>U&amp;ndo</translation>
    </message>
    <message id="window.undo.nothing">
        <source>There is nothing to undo.</source>
        <translation>There is nothing to undo.</translation>
    </message>
    <message id="window.undo.done">
        <source>Undone: %1 removed, %2 put back from the trash.</source>
        <translation>Undone: %1 removed, %2 put back from the trash.</translation>
    </message>
    <message id="window.undo.removed" numerus="yes">
        <source>%n output(s)</source>
        <translation>
            <numerusform>%n output</numerusform>
            <numerusform>%n outputs</numerusform>
        </translation>
    </message>
    <message id="window.undo.restored" numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message id="window.undo.kept" numerus="yes">
        <source>%n output(s) changed since the batch and kept: %1.</source>
        <translation>
            <numerusform>%n output changed since the batch and kept: %1.</numerusform>
            <numerusform>%n outputs changed since the batch and kept: %1.</numerusform>
        </translation>
    </message>
    <message id="window.notification.title">
        <source>Conversion finished</source>
        <translation>Conversion finished</translation>
    </message>
    <message id="window.manual.missing">
        <source>The manual is not installed.</source>
        <translation>The manual is not installed.</translation>
    </message>
    <message id="window.manual.title">
        <source>Manual – ptcdrop</source>
        <translation>Manual – ptcdrop</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message id="cli.help.usage">
        <source>Usage: ptcdrop-cli [OPTION...] [--] FILE...
       ptcdrop-cli --join [OPTION...] [--] FILE...
       ptcdrop-cli --inspect [--json] FILE...
       ptcdrop-cli --help | --version</source>
        <translation>Usage: ptcdrop-cli [OPTION...] [--] FILE...
       ptcdrop-cli --join [OPTION...] [--] FILE...
       ptcdrop-cli --inspect [--json] FILE...
       ptcdrop-cli --help | --version</translation>
    </message>
    <message id="cli.help.description">
        <source>Packs plain files into PTC containers and unpacks PTC containers, beside each source, as one drop on the ptcdrop window would.
With --inspect, describes each FILE instead and changes nothing: plain file or container, and for a container its header fields, the payload the unpacking would take and whether the digest matches.
With --join, each FILE is one piece of a series NAME_0.ptc, NAME_1.ptc, ... (a container without an _N index is a series of one); the whole series in FILE's folder is joined once into NAME.dat beside it, the payloads one after another. A container does not record how long the original file was, so NAME.dat ends in the last piece's zero fill. With --join --gzip the joined payloads are one gzip stream, and NAME.txt gets exactly the file that was packed. A missing piece, a piece that is not a GRP container or a broken stream is reported by the piece's name, and nothing is written for that series.
Every argument after &quot;--&quot; is a FILE, even when it begins with a dash.</source>
        <translation>Packs plain files into PTC containers and unpacks PTC containers, beside each source, as one drop on the ptcdrop window would.
With --inspect, describes each FILE instead and changes nothing: plain file or container, and for a container its header fields, the payload the unpacking would take and whether the digest matches.
With --join, each FILE is one piece of a series NAME_0.ptc, NAME_1.ptc, ... (a container without an _N index is a series of one); the whole series in FILE's folder is joined once into NAME.dat beside it, the payloads one after another. A container does not record how long the original file was, so NAME.dat ends in the last piece's zero fill. With --join --gzip the joined payloads are one gzip stream, and NAME.txt gets exactly the file that was packed. A missing piece, a piece that is not a GRP container or a broken stream is reported by the piece's name, and nothing is written for that series.
Every argument after &quot;--&quot; is a FILE, even when it begins with a dash.</translation>
    </message>
    <message id="cli.help.options">
        <source>Options:</source>
        <translation>Options:</translation>
    </message>
    <message id="cli.help.exitStatus">
        <source>Exit status: 0 when nothing went wrong, 1 when a message was shown (with --inspect: a file could not be read or a digest does not match) or the output could not be written, 2 for a usage error.</source>
        <translation>Exit status: 0 when nothing went wrong, 1 when a message was shown (with --inspect: a file could not be read or a digest does not match) or the output could not be written, 2 for a usage error.</translation>
    </message>
    <message id="cli.option.gzip">
        <source>Gzip plain files before packing; gunzip GRP payloads to .txt.</source>
        <translation>Gzip plain files before packing; gunzip GRP payloads to .txt.</translation>
    </message>
    <message id="cli.option.join">
        <source>Join the series of each FILE into NAME.dat (with --gzip: the gunzipped NAME.txt).</source>
        <translation>Join the series of each FILE into NAME.dat (with --gzip: the gunzipped NAME.txt).</translation>
    </message>
    <message id="cli.option.inspect">
        <source>Describe each FILE without converting it; writes nothing.</source>
        <translation>Describe each FILE without converting it; writes nothing.</translation>
    </message>
    <message id="cli.option.json">
        <source>One JSON object per FILE and line on standard output, for scripts: with --inspect the facts about the file, otherwise what was done with it, its outputs with their sizes, its problems and its hints.</source>
        <translation>One JSON object per FILE and line on standard output, for scripts: with --inspect the facts about the file, otherwise what was done with it, its outputs with their sizes, its problems and its hints.</translation>
    </message>
    <message id="cli.option.verbose">
        <source>Print &quot;SOURCE -&gt; OUTPUT (new)&quot; on standard output for each output written, saying whether it is new, replaced a file, replaced a file that is now in the trash, or left the file there unchanged, and &quot;SOURCE: HINT&quot; for each hint (a .dat file that holds gzip data).</source>
        <translation>Print &quot;SOURCE -&gt; OUTPUT (new)&quot; on standard output for each output written, saying whether it is new, replaced a file, replaced a file that is now in the trash, or left the file there unchanged, and &quot;SOURCE: HINT&quot; for each hint (a .dat file that holds gzip data).</translation>
    </message>
    <message id="cli.option.dryRun">
        <source>Write nothing: list each output a run would write, new, replacing a file or the same as the file there; the messages and exit status are those of the run.</source>
        <translation>Write nothing: list each output a run would write, new, replacing a file or the same as the file there; the messages and exit status are those of the run.</translation>
    </message>
    <message id="cli.option.noClobber">
        <source>Replace no file: a FILE any of whose outputs exists already is skipped whole, with a message.</source>
        <translation>Replace no file: a FILE any of whose outputs exists already is skipped whole, with a message.</translation>
    </message>
    <message id="cli.option.trash">
        <source>Move a file that an output replaces to the desktop trash (the home trash, or the trash of the file's volume) instead of deleting it; where no trash can be had, it is replaced as without this option.</source>
        <translation>Move a file that an output replaces to the desktop trash (the home trash, or the trash of the file's volume) instead of deleting it; where no trash can be had, it is replaced as without this option.</translation>
    </message>
    <message id="cli.option.outputDir">
        <source>Write every output into the existing folder DIR instead of beside its source.</source>
        <translation>Write every output into the existing folder DIR instead of beside its source.</translation>
    </message>
    <message id="cli.option.jobs">
        <source>Convert with N threads (default: the number of processors). The outputs and messages are the same for every N; 1 converts one file after another.</source>
        <translation>Convert with N threads (default: the number of processors). The outputs and messages are the same for every N; 1 converts one file after another.</translation>
    </message>
    <message id="cli.option.noProgress">
        <source>Show no progress line (on a terminal it is shown while a batch runs for more than half a second).</source>
        <translation>Show no progress line (on a terminal it is shown while a batch runs for more than half a second).</translation>
    </message>
    <message id="cli.option.help">
        <source>Show this help and exit.</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message id="cli.option.version">
        <source>Show the version and exit.</source>
        <translation>Show the version and exit.</translation>
    </message>
    <message id="cli.usage.unknownOption">
        <source>Unknown option '%1'.</source>
        <translation>Unknown option '%1'.</translation>
    </message>
    <message id="cli.usage.missingValue">
        <source>Missing value after '%1'.</source>
        <translation>Missing value after '%1'.</translation>
    </message>
    <message id="cli.usage.unexpectedValue">
        <source>Unexpected value after '--%1'.</source>
        <translation>Unexpected value after '--%1'.</translation>
    </message>
    <message id="cli.usage.notWithInspect">
        <source>--inspect converts nothing, so %1 has no meaning with it</source>
        <translation>--inspect converts nothing, so %1 has no meaning with it</translation>
    </message>
    <message id="cli.usage.inspectJoin">
        <source>--inspect and --join cannot be combined</source>
        <translation>--inspect and --join cannot be combined</translation>
    </message>
    <message id="inspect.problem.noSuchFile">
        <source>no such file</source>
        <translation>no such file</translation>
    </message>
    <message id="inspect.problem.folder">
        <source>it is a folder</source>
        <translation>it is a folder</translation>
    </message>
    <message id="inspect.problem.notRegular">
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message id="inspect.problem.readError">
        <source>read error</source>
        <translation>read error</translation>
    </message>
    <message id="inspect.problem.notPtcName">
        <source>the name does not end in .ptc</source>
        <translation>the name does not end in .ptc</translation>
    </message>
    <message id="inspect.problem.noSignature">
        <source>no &quot;%1&quot; signature</source>
        <translation>no &quot;%1&quot; signature</translation>
    </message>
    <message id="inspect.problem.nameNotText">
        <source>the name is not valid UTF-8</source>
        <translation>the name is not valid UTF-8</translation>
    </message>
    <message id="cli.usage.dryRunNoClobber">
        <source>--dry-run and --no-clobber cannot be combined</source>
        <translation>--dry-run and --no-clobber cannot be combined</translation>
    </message>
    <message id="cli.usage.jobs">
        <source>--jobs needs a number from 1 to %1</source>
        <translation>--jobs needs a number from 1 to %1</translation>
    </message>
    <message id="cli.usage.noFile">
        <source>no FILE given</source>
        <translation>no FILE given</translation>
    </message>
    <message id="cli.usage.emptyFile">
        <source>an empty FILE name</source>
        <translation>an empty FILE name</translation>
    </message>
    <message id="cli.usage.outputDirEmpty">
        <source>--output-dir needs a folder</source>
        <translation>--output-dir needs a folder</translation>
    </message>
    <message id="cli.usage.outputDir">
        <source>--output-dir: “%1” is not an existing folder</source>
        <translation>--output-dir: “%1” is not an existing folder</translation>
    </message>
    <message id="cli.usage.outputDirName">
        <source>--output-dir: the name “%1” is not valid UTF-8 text (the bytes shown as \xNN)</source>
        <translation>--output-dir: the name “%1” is not valid UTF-8 text (the bytes shown as \xNN)</translation>
    </message>
    <message id="cli.usage.try">
        <source>Try 'ptcdrop-cli --help' for more information.</source>
        <translation>Try 'ptcdrop-cli --help' for more information.</translation>
    </message>
    <message id="cli.outputFailed">
        <source>the output could not be written</source>
        <translation>the output could not be written</translation>
    </message>
    <message id="cli.plan.new">
        <source>%1 -&gt; %2 (new)</source>
        <translation>%1 -&gt; %2 (new)</translation>
    </message>
    <message id="cli.plan.replaces">
        <source>%1 -&gt; %2 (replaces a file)</source>
        <translation>%1 -&gt; %2 (replaces a file)</translation>
    </message>
    <message id="cli.plan.unchanged">
        <source>%1 -&gt; %2 (unchanged)</source>
        <translation>%1 -&gt; %2 (unchanged)</translation>
    </message>
    <message id="cli.done.new">
        <source>%1 -&gt; %2 (new)</source>
        <translation>%1 -&gt; %2 (new)</translation>
    </message>
    <message id="cli.done.replaced">
        <source>%1 -&gt; %2 (replaced a file)</source>
        <translation>%1 -&gt; %2 (replaced a file)</translation>
    </message>
    <message id="cli.done.trashed">
        <source>%1 -&gt; %2 (replaced a file, now in the trash)</source>
        <translation>%1 -&gt; %2 (replaced a file, now in the trash)</translation>
    </message>
    <message id="cli.done.unchanged">
        <source>%1 -&gt; %2 (unchanged)</source>
        <translation>%1 -&gt; %2 (unchanged)</translation>
    </message>
    <message id="cli.progress">
        <source>File %1 of %2: %3</source>
        <translation>File %1 of %2: %3</translation>
    </message>
    <message id="cli.progress.waiting">
        <source>Waiting for another ptcdrop run to finish writing in %1</source>
        <translation>Waiting for another ptcdrop run to finish writing in %1</translation>
    </message>
    <message id="cli.progress.percent">
        <source>File %1 of %2: %3, %4%</source>
        <translation>File %1 of %2: %3, %4%</translation>
    </message>
</context>
</TS>
