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
    <message id="Trailing">
        <source>Trailing</source>
        <translation>Die Nutzdaten von „%@“ enthalten nach den komprimierten Daten weitere Bytes, die keine komprimierten Daten sind; die Datei wurde ohne sie gespeichert.</translation>
    </message>
    <message id="Exists">
        <source>Exists</source>
        <translation>„%@“ gibt es schon, es bleibt erhalten; für diese Datei wurde nichts geschrieben.</translation>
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
</context>
<context>
    <name>window</name>
    <message id="window.title">
        <source>ptcdrop</source>
        <translation>ptcdrop</translation>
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
    <message id="window.showOutputs">
        <source>Show &amp;Outputs</source>
        <translation>&amp;Ausgaben zeigen</translation>
    </message>
    <message id="window.notification.title">
        <source>Conversion finished</source>
        <translation>Umwandlung beendet</translation>
    </message>
    <message id="window.manual.missing">
        <source>The manual is not installed.</source>
        <translation>Das Handbuch ist nicht installiert.</translation>
    </message>
</context>
</TS>
