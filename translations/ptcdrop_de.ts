<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ptcdrop</name>
    <message id="Directory">
        <source>Directory</source>
        <translation>Ordner können nicht umgewandelt werden. Legen Sie nur Dateien ab; es wurde nichts umgewandelt.</translation>
    </message>
    <message id="Resource">
        <source>Resource</source>
        <translation>Der Container enthält eine Ressource vom Typ „%@“, die nicht umgewandelt werden kann.</translation>
    </message>
    <message id="Save">
        <source>Save</source>
        <translation>Die Datei „%@“ konnte nicht gespeichert werden.</translation>
    </message>
    <message id="Save.batchFile">
        <source>Save.batchFile</source>
        <translation>Sie ist eine der Dateien dieses Durchgangs.</translation>
    </message>
    <message id="Save.written">
        <source>Save.written</source>
        <translation>Eine frühere Datei dieses Durchgangs hat sie geschrieben.</translation>
    </message>
    <message id="Unzip">
        <source>Unzip</source>
        <translation>Die Nutzdaten von „%@“ konnten nicht dekomprimiert werden. Ist es ein Teilstück einer längeren Reihe, fügen Sie die ganze Reihe mit Datei › Teilstücke zusammenfügen… (ptcdrop-cli --join) zusammen.</translation>
    </message>
    <message id="Read">
        <source>Read</source>
        <translation>Die Datei „%@“ konnte nicht gelesen werden; sie wurde nicht umgewandelt.</translation>
    </message>
    <message id="Name">
        <source>Name</source>
        <translation>Der Name „%@“ ist kein gültiger UTF-8-Text (die als \xNN gezeigten Bytes) und könnte eine andere Datei bezeichnen; es wurde nichts umgewandelt.</translation>
    </message>
    <message id="Remote">
        <source>Remote</source>
        <translation>„%@“ ist eine Datei auf einem anderen Rechner; umgewandelt werden können nur Dateien dieses Rechners, daher wurde nichts umgewandelt.</translation>
    </message>
    <message id="Trailing">
        <source>Trailing</source>
        <translation>Die Nutzdaten von „%@“ enthalten nach den komprimierten Daten weitere Bytes, die keine komprimierten Daten sind; die Datei wurde ohne sie gespeichert.</translation>
    </message>
    <message id="GzipData">
        <source>GzipData</source>
        <translation>„%@“ enthält gzip-Daten. Entpacken Sie den Container noch einmal mit angekreuztem „gzip beim Packen, gunzip beim Entpacken“ (ptcdrop-cli --gzip), um seinen Text zu erhalten.</translation>
    </message>
    <message id="Exists">
        <source>Exists</source>
        <translation>„%@“ gibt es schon, es bleibt erhalten; für diese Datei wurde nichts geschrieben.</translation>
    </message>
    <message id="Undo">
        <source>Undo</source>
        <translation>„%@“ konnte nicht zurückgenommen werden: Die Ausgaben dieser Datei bleiben, wie der Durchgang sie geschrieben hat.</translation>
    </message>
    <message id="JoinKind">
        <source>JoinKind</source>
        <translation>„%@“ ist kein GRP-Container, daher kann seine Reihe nicht zusammengefügt werden; es wurde nichts geschrieben.</translation>
    </message>
    <message id="JoinMissing">
        <source>JoinMissing</source>
        <translation>Das Teilstück „%@“ der Reihe fehlt; es wurde nichts zusammengefügt.</translation>
    </message>
    <message id="JoinDamaged">
        <source>JoinDamaged</source>
        <translation>Die gzip-Daten der Reihe sind beim Teilstück „%@“ beschädigt, oder dieses Teilstück gehört nicht dazu; es wurde nichts zusammengefügt.</translation>
    </message>
    <message id="JoinAmbiguous">
        <source>JoinAmbiguous</source>
        <translation>Zwei Dateien sind das Teilstück „%@“ der Reihe, unter Namen, die sich nur in Groß- und Kleinschreibung unterscheiden; es wurde nichts zusammengefügt.</translation>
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
        <translation>Aufruf: ptcdrop [--gzip | --no-gzip] [--join] [--] [DATEI...]
Öffnet das Fenster von ptcdrop. Auf der braunen Fläche abgelegte Dateien werden
neben sich selbst umgewandelt: einfache Dateien werden in .ptc-Container gepackt,
Container werden entpackt.
Hier angegebene DATEIen werden sofort umgewandelt, als eine Ablage dieser Dateien;
das Fenster bleibt danach für weitere offen. Ist in dieser Sitzung schon ein
Fenster von ptcdrop offen, wandelt dieses die DATEIen um, nach dem Stapel, den es
gerade umwandelt; dieser Befehl endet dann sofort. Der gzip-Schalter des Fensters
bleibt, wie der Benutzer ihn gesetzt hat, auch beim nächsten Start: --gzip und
--no-gzip gelten nur für die hier angegebenen DATEIen, ohne beide gilt der
Schalter des Fensters.

Optionen:
  --gzip       einfache Dateien vor dem Packen mit gzip komprimieren, GRP-Nutzdaten
               zu .txt dekomprimieren
  --no-gzip    weder komprimieren noch dekomprimieren, wie auch immer der Schalter
               des Fensters steht
  --join       jede DATEI ist ein Teilstück einer Reihe NAME_0.ptc, NAME_1.ptc, ...:
               die ganze Reihe zu NAME.dat zusammenfügen (mit --gzip: NAME.txt)
  -h, --help   diese Hilfe zeigen und beenden
  -v, --version  die Version zeigen und beenden
</translation>
    </message>
    <message id="window.usage.try">
        <source>Try 'ptcdrop --help' for more information.</source>
        <translation>„ptcdrop --help“ gibt weitere Auskunft.</translation>
    </message>
    <message id="window.hint">
        <source>Drop files on the brown area, or choose them with File › Convert Files… (Ctrl+O): plain files are packed into .ptc containers, containers are unpacked.</source>
        <translation>Legen Sie Dateien auf der braunen Fläche ab oder wählen Sie sie mit Datei › Dateien umwandeln… (Strg+O): Einfache Dateien werden in .ptc-Container gepackt, Container werden entpackt.</translation>
    </message>
    <message id="window.gzip">
        <source>Gzip when packing, gunzip when unpacking</source>
        <translation>gzip beim Packen, gunzip beim Entpacken</translation>
    </message>
    <message id="window.progress.title">
        <source>Converting – ptcdrop</source>
        <translation>Umwandlung – ptcdrop</translation>
    </message>
    <message id="window.progress.file">
        <source>File %1 of %2: %3</source>
        <translation>Datei %1 von %2: %3</translation>
    </message>
    <message id="window.progress.detail">
        <source>%1 of %2 read, %3 pieces written</source>
        <translation>%1 von %2 gelesen, %3 Teile geschrieben</translation>
    </message>
    <message id="window.progress.stopping">
        <source>Stopping…</source>
        <translation>Wird angehalten …</translation>
    </message>
    <message id="window.progress.waiting" numerus="yes">
        <source>Then %n more file(s).</source>
        <translation>
            <numerusform>Danach %n weitere Datei.</numerusform>
            <numerusform>Danach %n weitere Dateien.</numerusform>
        </translation>
    </message>
    <message id="window.cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="window.menu.file">
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message id="window.menu.quit">
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message id="window.menu.help">
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message id="window.menu.about">
        <source>&amp;About ptcdrop</source>
        <translation>Ü&amp;ber ptcdrop</translation>
    </message>
    <message id="window.about.text">
        <source>ptcdrop %1
Converts between plain files and PTC containers. Drop files on the brown area; folders are refused.
Free software under the MIT licence.</source>
        <translation>ptcdrop %1
Wandelt zwischen einfachen Dateien und PTC-Containern um. Legen Sie Dateien auf der braunen Fläche ab; Ordner werden abgelehnt.
Freie Software unter der MIT-Lizenz.</translation>
    </message>
    <message id="window.menu.join">
        <source>&amp;Join Pieces…</source>
        <translation>Teilstücke &amp;zusammenfügen…</translation>
    </message>
    <message id="window.join.title">
        <source>Join Pieces</source>
        <translation>Teilstücke zusammenfügen</translation>
    </message>
    <message id="window.join.filter">
        <source>PTC pieces (*.ptc *.PTC)</source>
        <translation>PTC-Teilstücke (*.ptc *.PTC)</translation>
    </message>
    <message id="window.progress.bar">
        <source>Progress of the file</source>
        <translation>Fortschritt der Datei</translation>
    </message>
    <message id="window.menu.edit">
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message id="window.menu.convert">
        <source>&amp;Convert Files…</source>
        <translation>Dateien &amp;umwandeln…</translation>
    </message>
    <message id="window.menu.paste">
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message id="window.menu.undo">
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message id="window.menu.manual">
        <source>&amp;Manual</source>
        <translation>&amp;Handbuch</translation>
    </message>
    <message id="window.convert.title">
        <source>Convert Files</source>
        <translation>Dateien umwandeln</translation>
    </message>
    <message id="window.convert.filter">
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message id="window.drop.name">
        <source>Drop area</source>
        <translation>Ablagefläche</translation>
    </message>
    <message id="window.drop.description">
        <source>Drop files here to convert them, or press Enter to choose files.</source>
        <translation>Legen Sie hier Dateien ab, um sie umzuwandeln, oder drücken Sie die Eingabetaste, um Dateien auszuwählen.</translation>
    </message>
    <message id="window.summary.done">
        <source>Done: %1.</source>
        <translation>Fertig: %1.</translation>
    </message>
    <message id="window.summary.cancelled">
        <source>Cancelled: %1.</source>
        <translation>Abgebrochen: %1.</translation>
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
        <translation>nichts wurde geschrieben</translation>
    </message>
    <message id="window.summary.files" numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message id="window.summary.outputs" numerus="yes">
        <source>%n output(s)</source>
        <translation>
            <numerusform>%n Ausgabe</numerusform>
            <numerusform>%n Ausgaben</numerusform>
        </translation>
    </message>
    <message id="window.summary.folders" numerus="yes">
        <source>%n folder(s)</source>
        <translation>
            <numerusform>%n Ordner</numerusform>
            <numerusform>%n Ordnern</numerusform>
        </translation>
    </message>
    <message id="window.summary.problems" numerus="yes">
        <source>%n problem(s) shown.</source>
        <translation>
            <numerusform>%n Problem gemeldet.</numerusform>
            <numerusform>%n Probleme gemeldet.</numerusform>
        </translation>
    </message>
    <message id="window.summary.trashed" numerus="yes">
        <source>%n replaced file(s) moved to the trash.</source>
        <translation>
            <numerusform>%n ersetzte Datei in den Papierkorb verschoben.</numerusform>
            <numerusform>%n ersetzte Dateien in den Papierkorb verschoben.</numerusform>
        </translation>
    </message>
    <message id="window.summary.replaced" numerus="yes">
        <source>%n file(s) replaced without a copy (no trash could be used).</source>
        <translation>
            <numerusform>%n Datei ohne Kopie ersetzt (kein Papierkorb nutzbar).</numerusform>
            <numerusform>%n Dateien ohne Kopie ersetzt (kein Papierkorb nutzbar).</numerusform>
        </translation>
    </message>
    <message id="window.summary.hints" numerus="yes">
        <source>%n note(s) below.</source>
        <translation>
            <numerusform>%n Hinweis unten.</numerusform>
            <numerusform>%n Hinweise unten.</numerusform>
        </translation>
    </message>
    <message id="window.details.name">
        <source>Problems and notes</source>
        <translation>Probleme und Hinweise</translation>
    </message>
    <message id="window.details.item">
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message id="window.showOutputs">
        <source>Show &amp;Outputs</source>
        <translation>&amp;Ausgaben zeigen</translation>
    </message>
    <message id="window.showOutputs.none">
        <source>No file manager or folder viewer could show the outputs.</source>
        <translation>Kein Dateimanager und kein Ordnerbetrachter konnte die Ausgaben zeigen.</translation>
    </message>
    <message id="window.undo.button">
        <source>U&amp;ndo</source>
        <translation>Rückgän&amp;gig</translation>
    </message>
    <message id="window.undo.nothing">
        <source>There is nothing to undo.</source>
        <translation>Es gibt nichts rückgängig zu machen.</translation>
    </message>
    <message id="window.undo.done">
        <source>Undone: %1 removed, %2 put back from the trash.</source>
        <translation>Rückgängig gemacht: %1 entfernt, %2 aus dem Papierkorb zurückgelegt.</translation>
    </message>
    <message id="window.undo.removed" numerus="yes">
        <source>%n output(s)</source>
        <translation>
            <numerusform>%n Ausgabe</numerusform>
            <numerusform>%n Ausgaben</numerusform>
        </translation>
    </message>
    <message id="window.undo.restored" numerus="yes">
        <source>%n file(s)</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message id="window.undo.kept" numerus="yes">
        <source>%n output(s) changed since the batch and kept: %1.</source>
        <translation>
            <numerusform>%n seit dem Stapel geänderte Ausgabe behalten: %1.</numerusform>
            <numerusform>%n seit dem Stapel geänderte Ausgaben behalten: %1.</numerusform>
        </translation>
    </message>
    <message id="window.notification.title">
        <source>Conversion finished</source>
        <translation>Umwandlung beendet</translation>
    </message>
    <message id="window.manual.missing">
        <source>The manual is not installed.</source>
        <translation>Das Handbuch ist nicht installiert.</translation>
    </message>
    <message id="window.manual.title">
        <source>Manual – ptcdrop</source>
        <translation>Handbuch – ptcdrop</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message id="cli.help.usage">
        <source>Usage: ptcdrop-cli [OPTION...] [--] FILE...
       ptcdrop-cli --join [OPTION...] [--] FILE...
       ptcdrop-cli --inspect [--json] FILE...
       ptcdrop-cli --help | --version</source>
        <translation>Aufruf: ptcdrop-cli [OPTION...] [--] DATEI...
        ptcdrop-cli --join [OPTION...] [--] DATEI...
        ptcdrop-cli --inspect [--json] DATEI...
        ptcdrop-cli --help | --version</translation>
    </message>
    <message id="cli.help.description">
        <source>Packs plain files into PTC containers and unpacks PTC containers, beside each source, as one drop on the ptcdrop window would.
With --inspect, describes each FILE instead and changes nothing: plain file or container, and for a container its header fields, the payload the unpacking would take and whether the digest matches.
With --join, each FILE is one piece of a series NAME_0.ptc, NAME_1.ptc, ... (a container without an _N index is a series of one); the whole series in FILE's folder is joined once into NAME.dat beside it, the payloads one after another. A container does not record how long the original file was, so NAME.dat ends in the last piece's zero fill. With --join --gzip the joined payloads are one gzip stream, and NAME.txt gets exactly the file that was packed. A missing piece, a piece that is not a GRP container or a broken stream is reported by the piece's name, and nothing is written for that series.
Every argument after &quot;--&quot; is a FILE, even when it begins with a dash.</source>
        <translation>Packt einfache Dateien in PTC-Container und entpackt PTC-Container, jeweils neben die Quelle, so wie ein Ablegen auf dem ptcdrop-Fenster.
Mit --inspect wird jede DATEI stattdessen beschrieben und nichts verändert: einfache Datei oder Container, bei einem Container seine Kopffelder, die Nutzdaten, die das Entpacken nähme, und ob die Prüfsumme stimmt.
Mit --join ist jede DATEI ein Teilstück einer Reihe NAME_0.ptc, NAME_1.ptc, ... (ein Container ohne _N-Nummer ist eine Reihe aus einem Stück); die ganze Reihe im Ordner der DATEI wird einmal zu NAME.dat daneben zusammengefügt, die Nutzdaten hintereinander. Ein Container hält nicht fest, wie lang die ursprüngliche Datei war, daher endet NAME.dat mit den Füllnullen des letzten Stücks. Mit --join --gzip sind die zusammengefügten Nutzdaten ein gzip-Datenstrom, und NAME.txt erhält genau die Datei, die gepackt wurde. Ein fehlendes Teilstück, ein Teilstück, das kein GRP-Container ist, oder ein beschädigter Datenstrom wird mit dem Namen des Teilstücks gemeldet, und für diese Reihe wird nichts geschrieben.
Jedes Argument nach „--“ ist eine DATEI, auch wenn es mit einem Bindestrich beginnt.</translation>
    </message>
    <message id="cli.help.options">
        <source>Options:</source>
        <translation>Optionen:</translation>
    </message>
    <message id="cli.help.exitStatus">
        <source>Exit status: 0 when nothing went wrong, 1 when a message was shown (with --inspect: a file could not be read or a digest does not match) or the output could not be written, 2 for a usage error.</source>
        <translation>Rückgabewert: 0, wenn nichts schiefging, 1, wenn eine Meldung gezeigt wurde (mit --inspect: eine Datei konnte nicht gelesen werden oder eine Prüfsumme stimmt nicht) oder die Ausgabe nicht geschrieben werden konnte, 2 bei einem Fehler im Aufruf.</translation>
    </message>
    <message id="cli.option.gzip">
        <source>Gzip plain files before packing; gunzip GRP payloads to .txt.</source>
        <translation>Einfache Dateien vor dem Packen mit gzip komprimieren; GRP-Nutzdaten mit gunzip zu .txt dekomprimieren.</translation>
    </message>
    <message id="cli.option.join">
        <source>Join the series of each FILE into NAME.dat (with --gzip: the gunzipped NAME.txt).</source>
        <translation>Die Reihe jeder DATEI zu NAME.dat zusammenfügen (mit --gzip: zur dekomprimierten NAME.txt).</translation>
    </message>
    <message id="cli.option.inspect">
        <source>Describe each FILE without converting it; writes nothing.</source>
        <translation>Jede DATEI beschreiben, ohne sie umzuwandeln; schreibt nichts.</translation>
    </message>
    <message id="cli.option.json">
        <source>One JSON object per FILE and line on standard output, for scripts: with --inspect the facts about the file, otherwise what was done with it, its outputs with their sizes, its problems and its hints.</source>
        <translation>Ein JSON-Objekt je DATEI und Zeile auf der Standardausgabe, für Skripte: mit --inspect die Angaben zur Datei, sonst was mit ihr geschah, ihre Ausgaben mit ihren Größen, ihre Probleme und ihre Hinweise.</translation>
    </message>
    <message id="cli.option.verbose">
        <source>Print &quot;SOURCE -&gt; OUTPUT (new)&quot; on standard output for each output written, saying whether it is new, replaced a file, replaced a file that is now in the trash, or left the file there unchanged, and &quot;SOURCE: HINT&quot; for each hint (a .dat file that holds gzip data).</source>
        <translation>Für jede geschriebene Ausgabe „QUELLE -&gt; AUSGABE (neu)“ auf der Standardausgabe zeigen, mit der Angabe, ob sie neu ist, eine Datei ersetzt hat, eine Datei ersetzt hat, die jetzt im Papierkorb liegt, oder die Datei dort unverändert gelassen hat, und „QUELLE: HINWEIS“ für jeden Hinweis (eine .dat-Datei mit gzip-Daten).</translation>
    </message>
    <message id="cli.option.dryRun">
        <source>Write nothing: list each output a run would write, new, replacing a file or the same as the file there; the messages and exit status are those of the run.</source>
        <translation>Nichts schreiben: jede Ausgabe auflisten, die ein Lauf schriebe, neu, eine Datei ersetzend oder gleich der Datei dort; Meldungen und Rückgabewert sind die des Laufs.</translation>
    </message>
    <message id="cli.option.noClobber">
        <source>Replace no file: a FILE any of whose outputs exists already is skipped whole, with a message.</source>
        <translation>Keine Datei ersetzen: Eine DATEI, von deren Ausgaben eine schon existiert, wird ganz übersprungen, mit einer Meldung.</translation>
    </message>
    <message id="cli.option.trash">
        <source>Move a file that an output replaces to the desktop trash (the home trash, or the trash of the file's volume) instead of deleting it; where no trash can be had, it is replaced as without this option.</source>
        <translation>Eine Datei, die eine Ausgabe ersetzt, in den Papierkorb verschieben (den persönlichen oder den des Datenträgers der Datei), statt sie zu löschen; wo kein Papierkorb zu haben ist, wird sie wie ohne diese Option ersetzt.</translation>
    </message>
    <message id="cli.option.outputDir">
        <source>Write every output into the existing folder DIR instead of beside its source.</source>
        <translation>Jede Ausgabe in den bestehenden Ordner DIR schreiben statt neben ihre Quelle.</translation>
    </message>
    <message id="cli.option.jobs">
        <source>Convert with N threads (default: the number of processors). The outputs and messages are the same for every N; 1 converts one file after another.</source>
        <translation>Mit N Threads umwandeln (vorgegeben: die Zahl der Prozessoren). Ausgaben und Meldungen sind für jedes N dieselben; 1 wandelt eine Datei nach der anderen um.</translation>
    </message>
    <message id="cli.option.noProgress">
        <source>Show no progress line (on a terminal it is shown while a batch runs for more than half a second).</source>
        <translation>Keine Fortschrittszeile zeigen (auf einem Terminal erscheint sie, wenn ein Durchgang länger als eine halbe Sekunde dauert).</translation>
    </message>
    <message id="cli.option.help">
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe zeigen und beenden.</translation>
    </message>
    <message id="cli.option.version">
        <source>Show the version and exit.</source>
        <translation>Die Version zeigen und beenden.</translation>
    </message>
    <message id="cli.usage.unknownOption">
        <source>Unknown option '%1'.</source>
        <translation>Unbekannte Option „%1“.</translation>
    </message>
    <message id="cli.usage.missingValue">
        <source>Missing value after '%1'.</source>
        <translation>Nach „%1“ fehlt ein Wert.</translation>
    </message>
    <message id="cli.usage.unexpectedValue">
        <source>Unexpected value after '--%1'.</source>
        <translation>Unerwarteter Wert nach „--%1“.</translation>
    </message>
    <message id="cli.usage.notWithInspect">
        <source>--inspect converts nothing, so %1 has no meaning with it</source>
        <translation>--inspect wandelt nichts um, daher hat %1 damit keine Bedeutung</translation>
    </message>
    <message id="cli.usage.inspectJoin">
        <source>--inspect and --join cannot be combined</source>
        <translation>--inspect und --join können nicht zusammen gegeben werden</translation>
    </message>
    <message id="inspect.problem.noSuchFile">
        <source>no such file</source>
        <translation>Datei nicht vorhanden</translation>
    </message>
    <message id="inspect.problem.folder">
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message id="inspect.problem.notRegular">
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message id="inspect.problem.readError">
        <source>read error</source>
        <translation>Lesefehler</translation>
    </message>
    <message id="inspect.problem.notPtcName">
        <source>the name does not end in .ptc</source>
        <translation>der Name endet nicht auf .ptc</translation>
    </message>
    <message id="inspect.problem.noSignature">
        <source>no &quot;%1&quot; signature</source>
        <translation>keine Signatur „%1“</translation>
    </message>
    <message id="inspect.problem.nameNotText">
        <source>the name is not valid UTF-8</source>
        <translation>der Name ist kein gültiges UTF-8</translation>
    </message>
    <message id="cli.usage.dryRunNoClobber">
        <source>--dry-run and --no-clobber cannot be combined</source>
        <translation>--dry-run und --no-clobber können nicht zusammen gegeben werden</translation>
    </message>
    <message id="cli.usage.jobs">
        <source>--jobs needs a number from 1 to %1</source>
        <translation>--jobs braucht eine Zahl von 1 bis %1</translation>
    </message>
    <message id="cli.usage.noFile">
        <source>no FILE given</source>
        <translation>keine DATEI angegeben</translation>
    </message>
    <message id="cli.usage.emptyFile">
        <source>an empty FILE name</source>
        <translation>ein leerer DATEI-Name</translation>
    </message>
    <message id="cli.usage.outputDirEmpty">
        <source>--output-dir needs a folder</source>
        <translation>--output-dir braucht einen Ordner</translation>
    </message>
    <message id="cli.usage.outputDir">
        <source>--output-dir: “%1” is not an existing folder</source>
        <translation>--output-dir: „%1“ ist kein bestehender Ordner</translation>
    </message>
    <message id="cli.usage.outputDirName">
        <source>--output-dir: the name “%1” is not valid UTF-8 text (the bytes shown as \xNN)</source>
        <translation>--output-dir: Der Name „%1“ ist kein gültiger UTF-8-Text (die als \xNN gezeigten Bytes)</translation>
    </message>
    <message id="cli.usage.try">
        <source>Try 'ptcdrop-cli --help' for more information.</source>
        <translation>„ptcdrop-cli --help“ gibt weitere Auskunft.</translation>
    </message>
    <message id="cli.outputFailed">
        <source>the output could not be written</source>
        <translation>die Ausgabe konnte nicht geschrieben werden</translation>
    </message>
    <message id="cli.plan.new">
        <source>%1 -&gt; %2 (new)</source>
        <translation>%1 -&gt; %2 (neu)</translation>
    </message>
    <message id="cli.plan.replaces">
        <source>%1 -&gt; %2 (replaces a file)</source>
        <translation>%1 -&gt; %2 (ersetzt eine Datei)</translation>
    </message>
    <message id="cli.plan.unchanged">
        <source>%1 -&gt; %2 (unchanged)</source>
        <translation>%1 -&gt; %2 (unverändert)</translation>
    </message>
    <message id="cli.done.new">
        <source>%1 -&gt; %2 (new)</source>
        <translation>%1 -&gt; %2 (neu)</translation>
    </message>
    <message id="cli.done.replaced">
        <source>%1 -&gt; %2 (replaced a file)</source>
        <translation>%1 -&gt; %2 (hat eine Datei ersetzt)</translation>
    </message>
    <message id="cli.done.trashed">
        <source>%1 -&gt; %2 (replaced a file, now in the trash)</source>
        <translation>%1 -&gt; %2 (hat eine Datei ersetzt, die jetzt im Papierkorb liegt)</translation>
    </message>
    <message id="cli.done.unchanged">
        <source>%1 -&gt; %2 (unchanged)</source>
        <translation>%1 -&gt; %2 (unverändert)</translation>
    </message>
    <message id="cli.progress">
        <source>File %1 of %2: %3</source>
        <translation>Datei %1 von %2: %3</translation>
    </message>
    <message id="cli.progress.waiting">
        <source>Waiting for another ptcdrop run to finish writing in %1</source>
        <translation>Warte, bis ein anderer ptcdrop-Lauf in %1 fertig geschrieben hat</translation>
    </message>
    <message id="cli.progress.percent">
        <source>File %1 of %2: %3, %4%</source>
        <translation>Datei %1 von %2: %3, %4 %</translation>
    </message>
</context>
</TS>
