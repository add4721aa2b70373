#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the context menu entries that a ptcdrop package installs under ROOT (an unpacked
# package, or / on a system where it is installed): for each file manager, its file is where
# that file manager reads it and holds the keys it needs. Most are not desktop entries that
# desktop-file-validate would accept, so the keys are checked one by one.
#   scripts/check-context-menus.sh ROOT
set -euo pipefail
root=${1:?usage: check-context-menus.sh ROOT}
share="$root/usr/share"
fail() { echo "check-context-menus: $*" >&2; exit 1; }

# value FILE GROUP KEY: the value of KEY in [GROUP]; fails when there is none.
value() {
  local found
  found=$(awk -v group="[$2]" -v key="$3" '
    /^\[/ { in_group = ($0 == group); next }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1")
  [ -n "$found" ] || fail "$1: no $3 in [$2]"
  printf '%s\n' "$found"
}
# expect FILE GROUP KEY VALUE
expect() {
  local actual
  actual=$(value "$1" "$2" "$3")
  [ "$actual" = "$4" ] || fail "$1: [$2] $3 is '$actual', not '$4'"
}

# id | English name | ptcdrop's options | for which files (all: every file but folders)
entries=(
  "convert|Convert with ptcdrop|--no-gzip |all"
  "convert-gzip|Convert with gzip|--gzip |all"
  "join|Join pieces|--join --no-gzip |ptc"
  "join-gzip|Join pieces with gzip|--join --gzip |ptc"
)

dolphin="$share/kio/servicemenus"
for kind in convert join; do
  file="$dolphin/ptcdrop-$kind.desktop"
  [ -f "$file" ] || fail "no Dolphin service menu $file"
  expect "$file" "Desktop Entry" Type Service
  expect "$file" "Desktop Entry" X-KDE-ServiceTypes KonqPopupMenu/Plugin
done
expect "$dolphin/ptcdrop-convert.desktop" "Desktop Entry" MimeType "all/allfiles;"
expect "$dolphin/ptcdrop-join.desktop" "Desktop Entry" MimeType "application/x-ptc;"
expect "$dolphin/ptcdrop-convert.desktop" "Desktop Entry" Actions "convert;convert-gzip;"
expect "$dolphin/ptcdrop-join.desktop" "Desktop Entry" Actions "join;join-gzip;"

for entry in "${entries[@]}"; do
  IFS='|' read -r id name options kind <<<"$entry"
  exec_line="ptcdrop ${options}%F"

  # Dolphin: the entry is an action of the service menu for its kind of file.
  if [ "$kind" = all ]; then service="$dolphin/ptcdrop-convert.desktop"; else service="$dolphin/ptcdrop-join.desktop"; fi
  expect "$service" "Desktop Action $id" Name "$name"
  value "$service" "Desktop Action $id" "Name[de]" >/dev/null
  expect "$service" "Desktop Action $id" Exec "$exec_line"

  # Nemo: a .nemo_action; its Exec goes through a shell parser, so the paths are quoted.
  file="$share/nemo/actions/ptcdrop-$id.nemo_action"
  [ -f "$file" ] || fail "no Nemo action $file"
  expect "$file" "Nemo Action" Name "$name"
  expect "$file" "Nemo Action" Exec "$exec_line"
  expect "$file" "Nemo Action" Selection notnone
  expect "$file" "Nemo Action" Quote double
  if [ "$kind" = all ]; then
    expect "$file" "Nemo Action" Extensions "nodirs;"
  else
    expect "$file" "Nemo Action" Mimetypes "application/x-ptc;"
  fi

  # Caja and PCManFM-Qt: the file manager actions format.
  file="$share/file-manager/actions/ptcdrop-$id.desktop"
  [ -f "$file" ] || fail "no file manager action $file"
  expect "$file" "Desktop Entry" Type Action
  expect "$file" "Desktop Entry" Name "$name"
  expect "$file" "Desktop Entry" Profiles "files;"
  expect "$file" "X-Action-Profile files" Exec "$exec_line"
  expect "$file" "X-Action-Profile files" SelectionCount ">0"
  if [ "$kind" = all ]; then types="all/allfiles;"; else types="application/x-ptc;"; fi
  expect "$file" "X-Action-Profile files" MimeTypes "$types"

  # Thunar's Send To: a desktop entry proper.
  file="$share/Thunar/sendto/ptcdrop-$id.desktop"
  [ -f "$file" ] || fail "no Thunar Send To entry $file"
  desktop-file-validate "$file" || fail "$file is not a valid desktop entry"
  expect "$file" "Desktop Entry" Name "$name"
  expect "$file" "Desktop Entry" Exec "$exec_line"
  if [ "$kind" = all ]; then types="application/octet-stream;"; else types="application/x-ptc;"; fi
  expect "$file" "Desktop Entry" MimeType "$types"

  # Nautilus: the nautilus-python extension names the entry with the same options.
  file="$share/nautilus-python/extensions/ptcdrop.py"
  [ -f "$file" ] || fail "no Nautilus extension $file"
  grep -q "\"$name\"" "$file" || fail "$file has no entry '$name'"
done
if command -v python3 >/dev/null; then
  python3 -c 'import ast, sys; ast.parse(open(sys.argv[1]).read(), sys.argv[1])' \
    "$share/nautilus-python/extensions/ptcdrop.py" || fail "the Nautilus extension is not valid Python"
fi
echo "   context menus: Dolphin, Nemo, Caja/PCManFM-Qt, Thunar and Nautilus entries in place"
