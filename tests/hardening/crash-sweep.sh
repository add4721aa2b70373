#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Kills the real ptcdrop-cli at system call N of a run (strace fault injection), for every N
# (or every STEP-th), in each kind of run, then runs it once more on an unrelated file of the
# same folder and checks: every name holds one whole version, each file is all old or all
# new, no series is mixed, and no hidden entry of ours is left.
#   crash-sweep.sh CLI DIR [STEP] [KINDS...]
# DIR is the folder to work in (a tmpfs); "fat:DIR" mounts a FAT image there through fusefat
# and works inside it. Exits 77 when strace (or, for FAT, fusefat) cannot run.
set -u
cli=$1
root=$2
step=${3:-1}
shift 3 2>/dev/null || shift $#
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(new replaced shorter unpack join trash)
syscalls=(openat linkat renameat renameat2 unlinkat pwrite64 write fdatasync fsync syncfs ftruncate flock fchmod close)

command -v strace >/dev/null || exit 77
strace -f -o /dev/null -e inject=getpid:retval=1:when=1 true 2>/dev/null || exit 77

fat=0
if [ "${root#fat:}" != "$root" ]; then
  fat=1
  root=${root#fat:}
fi
mkdir -p "$root"
seed=$root/seed
work=$root/sweep
export XDG_DATA_HOME=$root/data
if [ $fat -eq 1 ]; then
  mkfs=$(PATH=$PATH:/usr/sbin:/sbin command -v mkfs.vfat) || exit 77
  command -v fusefat >/dev/null && [ -w /dev/fuse ] && [ "$(id -u)" -eq 0 ] || exit 77
  mkdir -p "$root/fat"
  truncate -s 32M "$root/fat.img"
  "$mkfs" -F 16 "$root/fat.img" >/dev/null || exit 77
  fusefat -o rw+ "$root/fat.img" "$root/fat" >/dev/null || exit 77
  trap 'umount -l "$root/fat"; rm -rf "$root"' EXIT
  work=$root/fat/sweep
fi
head -c 400000 /dev/urandom >"$seed"
failures=0
checked=0

fail() {
  echo "FAIL [$kind $call $n]: $*" >&2
  ls -la "$work" >&2
  failures=$((failures + 1))
}

# Bytes of a given length, the same in every setup, so that old and new versions compare.
random() { head -c "$1" "$seed" >"$2"; }
seed2() { tail -c "$1" "$seed" >"$2"; }

# The folder before the run: the old version of every name, and the version to come.
setup() {
  rm -rf "$work"
  mkdir -p "$work"
  seed2 1000 "$work/other.bin"
  case $kind in
  new)
    random 140000 "$work/notes.bin" ;;
  replaced | shorter | join | trash)
    random 140000 "$work/notes.bin"
    "$cli" "$work/notes.bin" >/dev/null || exit 1
    [ "$kind" = shorter ] && random 90000 "$work/notes.bin"
    [ "$kind" = replaced ] || [ "$kind" = trash ] && seed2 140000 "$work/notes.bin"
    rm -rf "$XDG_DATA_HOME"
    mkdir -p "$XDG_DATA_HOME"
    if [ "$kind" = join ]; then random 5000 "$work/NOTES.dat"; fi ;;
  unpack)
    seed2 30000 "$work/x.bin"
    "$cli" "$work/x.bin" >/dev/null || exit 1
    rm "$work/x.bin"
    random 7000 "$work/X.dat" ;;
  esac
}

# The arguments of the run under test.
arguments() {
  case $kind in
  new | replaced | shorter) echo "$work/notes.bin" ;;
  trash) echo "--trash $work/notes.bin" ;;
  unpack) echo "$work/X.ptc" ;;
  join) echo "--join $work/NOTES_0.ptc" ;;
  esac
}

# Sums of the files that a run changes, one line per name (missing: "-").
state() {
  local name
  for name in NOTES_0.ptc NOTES_1.ptc NOTES_2.ptc NOTES.dat X.dat; do
    if [ -e "$work/$name" ]; then
      echo "$name $(sha256sum <"$work/$name" | cut -c1-16)"
    else
      echo "$name -"
    fi
  done
}

# The folder after the kill and one more run: all old or all new, nothing of ours left.
check() {
  local now
  now=$(state)
  if [ "$now" != "$old" ] && [ "$now" != "$new" ]; then
    fail "neither the old nor the new version"$'\n'"old:"$'\n'"$old"$'\n'"new:"$'\n'"$new"$'\n'"now:"$'\n'"$now"
  fi
  # Replaced to the trash: the old pieces are there once the new ones are in place.
  if [ "$kind" = trash ] && [ "$now" = "$new" ] &&
    [ "$(ls "$XDG_DATA_HOME/Trash/files" 2>/dev/null | grep -c '^NOTES_')" -ne 3 ]; then
    fail "the old pieces are neither in their place nor in the trash"
  fi
  if ls -A "$work" | grep -q '^\.ptcdrop'; then
    fail "hidden entries left: $(ls -A "$work" | grep '^\.ptcdrop' | tr '\n' ' ')"
  fi
  checked=$((checked + 1))
}

for kind in "${kinds[@]}"; do
  call=none n=0
  setup
  old=$(state)
  # shellcheck disable=SC2046
  "$cli" $(arguments) >/dev/null || fail "the run itself failed"
  new=$(state)
  [ "$new" != "$old" ] || fail "the run changed nothing"
  for call in "${syscalls[@]}"; do
    n=1
    while :; do
      setup
      # shellcheck disable=SC2046
      (strace -f -o /dev/null -e trace="$call" -e inject="$call":signal=SIGKILL:when=$n \
        "$cli" $(arguments) >/dev/null 2>&1) 2>/dev/null
      status=$?
      # What a killed run left is put right by the next run in the folder, of any file.
      "$cli" "$work/other.bin" >/dev/null 2>&1 || fail "the next run failed"
      check
      [ $status -ne 137 ] && break # not killed: the run has fewer such calls
      n=$((n + step))
    done
  done
done
rm -rf "$work" "$seed"
echo "crash-sweep: $checked kill points checked, $failures inconsistent"
[ $failures -eq 0 ]
