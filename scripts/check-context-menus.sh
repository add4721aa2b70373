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
# optional FILE GROUP KEY: the value of KEY in [GROUP], empty when there is none.
optional() {
  awk -v group="[$2]" -v key="$3" '
    /^\[/ { in_group = ($0 == group); next }
    in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$1"
}
# listed LIST TYPE: whether the ";"-separated LIST names TYPE, its media's "*" or one of the
# catch-alls given after TYPE.
listed() {
  local list=";$1" type=$2 entry
  shift 2
  for entry in "$type" "${type%%/*}/*" "$@"; do
    case "$list" in *";$entry;"*) return 0 ;; esac
  done
  return 1
}
# offered MANAGER FILE GROUP TYPE: whether the entry in FILE is offered for a file of TYPE,
# by that file manager's own rule of matching.
offered() {
  case "$1" in
    dolphin) listed "$(optional "$2" "$3" MimeType)" "$4" all/allfiles all/all application/octet-stream ;;
    nemo) listed "$(optional "$2" "$3" Extensions)" "" nodirs any ||
      listed "$(optional "$2" "$3" Mimetypes)" "$4" ;;
    actions) listed "$(optional "$2" "$3" MimeTypes)" "$4" all/allfiles all/all "*" ;;
    # Thunar: the type exactly, no parent type; an entry that lists none is for every file.
    thunar) local types
      types=$(optional "$2" "$3" MimeType)
      [ -z "$types" ] || listed "$types" "$4" ;;
  esac
}
# offered_as_meant MANAGER FILE GROUP KIND: an entry for any file is offered for a text file
# and an image; one for containers is offered for neither.
offered_as_meant() {
  local type
  for type in text/plain image/png; do
    if [ "$4" = all ]; then
      offered "$1" "$2" "$3" "$type" || fail "$2: [$3] is not offered for a $type file by $1's rule"
    else
      ! offered "$1" "$2" "$3" "$type" || fail "$2: [$3] is offered for a $type file by $1's rule"
    fi
  done
}

# expect FILE GROUP KEY VALUE
expect() {
  local actual
  actual=$(value "$1" "$2" "$3")
  [ "$actual" = "$4" ] || fail "$1: [$2] $3 is '$actual', not '$4'"
}

# id | English name | ptcdrop's options | for which files (all: every file but folders)
entries=(
  "convert|Convert with ptcdrop||all"
  "convert-gzip|Convert with gzip|--gzip |all"
  "join|Join pieces|--join |ptc"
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
  offered_as_meant dolphin "$service" "Desktop Entry" "$kind"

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
  offered_as_meant nemo "$file" "Nemo Action" "$kind"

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
  offered_as_meant actions "$file" "X-Action-Profile files" "$kind"

  # Thunar's Send To: a desktop entry proper.
  file="$share/Thunar/sendto/ptcdrop-$id.desktop"
  [ -f "$file" ] || fail "no Thunar Send To entry $file"
  desktop-file-validate "$file" || fail "$file is not a valid desktop entry"
  expect "$file" "Desktop Entry" Name "$name"
  expect "$file" "Desktop Entry" Exec "$exec_line"
  # Thunar matches a listed type exactly: an entry for any file lists none.
  if [ "$kind" = all ]; then
    [ -z "$(optional "$file" "Desktop Entry" MimeType)" ] || fail "$file lists types: Thunar offers it for those alone"
  else
    expect "$file" "Desktop Entry" MimeType "application/x-ptc;"
  fi
  offered_as_meant thunar "$file" "Desktop Entry" "$kind"

  # Nautilus: the nautilus-python extension names the entry with the same options.
  file="$share/nautilus-python/extensions/ptcdrop.py"
  [ -f "$file" ] || fail "no Nautilus extension $file"
  grep -q "\"$name\"" "$file" || fail "$file has no entry '$name'"
done
if command -v python3 >/dev/null; then
  python3 -c 'import ast, sys; ast.parse(open(sys.argv[1]).read(), sys.argv[1])' \
    "$share/nautilus-python/extensions/ptcdrop.py" || fail "the Nautilus extension is not valid Python"
fi
echo "   context menus: Dolphin, Nemo, Caja/PCManFM-Qt, Thunar and Nautilus entries in place," \
  "offered for a text file and an image by each one's rule"

# The file managers that run here without a network are run: Thunar, under Xvfb, where it
# and the accessibility bus are installed (scripts/deps.sh). 77: one of them is missing.
thunar_check="$(dirname "$0")/check-thunar-sendto.sh"
if [ -f "$thunar_check" ]; then
  status=0
  bash "$thunar_check" "$root" || status=$?
  [ $status -eq 0 ] || [ $status -eq 77 ] || fail "Thunar does not offer the entries as it should"
fi
