# SPDX-License-Identifier: MIT
# Nautilus context menu entries for ptcdrop (nautilus-python): "Convert with ptcdrop",
# "Convert with gzip" for files, "Join pieces" and "Join pieces with gzip" for .ptc files.
# Each runs ptcdrop with the chosen files and the switch it names (--gzip or --no-gzip, which
# hold for those files alone); a window already open takes them over.
import gi

try:
    gi.require_version("Nautilus", "4.0")
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GLib, GObject, Nautilus  # noqa: E402

PTC_TYPE = "application/x-ptc"

# (id, options, English label, German label, offered for .ptc files only)
ENTRIES = (
    ("convert", ["--no-gzip"], "Convert with ptcdrop", "Mit ptcdrop umwandeln", False),
    ("convert-gzip", ["--gzip"], "Convert with gzip", "Mit gzip umwandeln", False),
    ("join", ["--join", "--no-gzip"], "Join pieces", "Teilstücke zusammenfügen", True),
    ("join-gzip", ["--join", "--gzip"], "Join pieces with gzip",
     "Teilstücke mit gzip zusammenfügen", True),
)


def _german():
    # The same choice as ptcdrop's own: the first language the locale names.
    for name in GLib.get_language_names():
        return name.split("_")[0].split(".")[0] == "de"
    return False


def _is_container(info):
    return info.get_mime_type() == PTC_TYPE or info.get_name().lower().endswith(".ptc")


class PtcdropMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 passes the files alone; older versions pass the window first.
        files = args[-1]
        if not files:
            return []
        paths = []
        for info in files:
            # Local files only, and no folders: ptcdrop refuses a drop that holds one.
            location = info.get_location()
            path = location.get_path() if location is not None else None
            if path is None or info.is_directory():
                return []
            paths.append(path)
        containers = all(_is_container(info) for info in files)
        german = _german()
        items = []
        for entry_id, options, label, label_de, ptc_only in ENTRIES:
            if ptc_only and not containers:
                continue
            item = Nautilus.MenuItem(
                name="Ptcdrop::" + entry_id, label=label_de if german else label, icon="ptcdrop"
            )
            item.connect("activate", self._run, options + ["--"] + paths)
            items.append(item)
        return items

    def get_background_items(self, *args):
        return []

    def _run(self, _item, arguments):
        # spawn_async reaps the program without waiting for it: ptcdrop keeps its window
        # open, and a start that hands over to an open window ends at once.
        GLib.spawn_async(["ptcdrop"] + arguments, flags=GLib.SpawnFlags.SEARCH_PATH)
