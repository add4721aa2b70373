#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a real Thunar on a private X server (Xvfb) and session bus, and reads its File › Send To
# menu through the accessibility bus for a text file, then for an image: both must offer
# "Convert with ptcdrop" and "Convert with gzip", neither the join entries (those are for .ptc
# files). The entries are the ones installed under ROOT (an unpacked package, or /).
#   scripts/check-thunar-sendto.sh ROOT
# Exits 77 when Thunar, Xvfb, dbus-run-session or python3-pyatspi is missing.
set -euo pipefail
root=$(realpath "${1:?usage: check-thunar-sendto.sh ROOT}")
fail() { echo "check-thunar-sendto: $*" >&2; exit 1; }
python=/usr/bin/python3 # Debian's, which has pyatspi
for tool in thunar Xvfb dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "check-thunar-sendto: no $tool, skipped"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "check-thunar-sendto: no pyatspi, skipped"; exit 77; }
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || { echo "check-thunar-sendto: no at-spi-bus-launcher, skipped"; exit 77; }

work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A user of its own: Thunar keeps settings and caches in the home folder. The entries come
# from ROOT's data folder; ptcdrop must be found on PATH, or GLib drops the entry.
mkdir -p "$work/home" "$work/text" "$work/image"
printf 'some notes\n' >"$work/text/notes.txt"
# A 1x1 PNG image.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx\x9cc\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef\0\0\0\0IEND\xaeB`\x82' \
  >"$work/image/picture.png"

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
read -r -t 30 display <&"$displayfd" || fail "Xvfb did not start"

cat >"$work/probe.py" <<'PYTHON'
# Selects every file of the folder (Edit › Select all Files) and lists File › Send To.
import sys, time
import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            yield from walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            continue


def find(node, role, name, deadline=20.0):
    """The first node below `node` with the role whose name, without mnemonics, starts so."""
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        for found in walk(node):
            try:
                label = (found.name or "").replace("_", "").lower()
                if found.getRoleName() == role and label.startswith(name.lower()):
                    return found
            except Exception:
                continue
        time.sleep(0.2)
    sys.exit(f"no {role} '{name}' in Thunar")


desktop = pyatspi.Registry.getDesktop(0)
app = find(desktop, "application", "thunar", 60.0)
edit = find(app, "menu", "Edit", 60.0)
edit.queryAction().doAction(0)
find(edit, "menu item", "Select all").queryAction().doAction(0)
file_menu = find(app, "menu", "File")
file_menu.queryAction().doAction(0)
send_to = find(file_menu, "menu", "Send To")
send_to.queryAction().doAction(0)
time.sleep(1)
for item in walk(send_to):
    if item is not send_to and item.getRoleName() == "menu item":
        print(item.name)
PYTHON

# send_to FOLDER: the Send To entries Thunar offers for the files of FOLDER.
send_to() {
  DISPLAY=:$display HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_DATA_DIRS="$root/usr/share:/usr/share" PATH="$root/usr/bin:$PATH" LANG=C.UTF-8 \
    LANGUAGE= LC_ALL= timeout 120 dbus-run-session -- bash -c '
      "$1" --launch-immediately >/dev/null 2>&1 &
      thunar "$2" >/dev/null 2>&1 &
      thunar=$!
      status=0
      "$3" "$4" || status=$?
      kill $thunar 2>/dev/null
      exit $status' sh "$launcher" "$1" "$python" "$work/probe.py" 2>"$work/session.log" ||
    { cat "$work/session.log" >&2; fail "could not read Thunar's Send To menu for $1"; }
}

for kind in text image; do
  entries=$(send_to "$work/$kind")
  for name in "Convert with ptcdrop" "Convert with gzip"; do
    grep -qxF "$name" <<<"$entries" ||
      fail "Thunar's Send To does not offer '$name' for the $kind file; it offers: $(tr '\n' '|' <<<"$entries")"
  done
  ! grep -q "^Join pieces" <<<"$entries" || fail "Thunar's Send To offers joining for the $kind file"
done
echo "   Thunar $(thunar --version 2>/dev/null | head -n 1 | cut -d' ' -f2): Send To offers the entries for a text file and an image"
