#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Other processes in the folder a run writes into, with the real ptcdrop-cli: another user
# holding locks, a run waiting for another and stopped, the sweep of what killed runs left
# (another pid namespace, look-alike files, a dry run), and --no-clobber against a name that
# appears during the commit; and the flush of files replaced, once for a group.
#   folder-run.sh CLI CASE     CASE: other-user | waiting | namespace | look-alike | dry-run |
#                              no-clobber | group-flush
# Exits 77 when what a case needs (root, setpriv, unshare, strace) is missing here.
set -u
cli=$1
case_name=$2
root=$(mktemp -d /dev/shm/ptcdrop-folder-run.XXXXXX)
chmod 755 "$root"
export XDG_RUNTIME_DIR=$root/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
dir=$root/folder
mkdir "$dir"
children=()
cleanup() {
  for child in "${children[@]}"; do kill "$child" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT

die() {
  echo "FAIL [$case_name]: $*" >&2
  ls -la "$dir" >&2
  exit 1
}
need() { command -v "$1" >/dev/null || exit 77; }
hidden() { ls -A "$dir" | grep '^\.ptcdrop' || true; }
sums() { (cd "$dir" && sha256sum -- * 2>/dev/null); }

# An older 3-piece series of notes.bin, and notes.bin changed since.
series() {
  head -c 140000 /dev/urandom >"$dir/notes.bin"
  "$cli" "$dir/notes.bin" >/dev/null || die "packing failed"
  head -c 140000 /dev/urandom >"$dir/notes.bin"
  head -c 1000 /dev/urandom >"$dir/other.bin"
}

# The run's commit lock for $dir, as the run takes it.
lockFile() { echo "$XDG_RUNTIME_DIR/ptcdrop-$(stat -c '%d-%i' "$dir").lock"; }

case $case_name in
other-user)
  # Another user may lock the folder itself and anything of its own: no run waits for it.
  need setpriv
  [ "$(id -u)" -eq 0 ] || exit 77
  series
  setpriv --reuid=65534 --regid=65534 --clear-groups flock "$dir" sleep 20 >/dev/null 2>&1 &
  children+=($!)
  sleep 0.5
  timeout 30 "$cli" "$dir/notes.bin" >/dev/null || die "the run waited for another user, or failed"
  [ -z "$(hidden)" ] || die "hidden entries left"
  ;;
waiting)
  # Our own other run holds the folder's commit lock: the run waits, and TERM while it waits
  # leaves the old series whole and nothing hidden.
  need flock
  series
  before=$(sums)
  touch "$(lockFile)"
  flock "$(lockFile)" sleep 20 >/dev/null 2>&1 &
  children+=($!)
  sleep 0.5
  "$cli" "$dir/notes.bin" >/dev/null 2>&1 &
  run=$!
  for _ in $(seq 100); do
    [ -n "$(ls /proc/$run/fd -l 2>/dev/null | grep ptcdrop-.*lock)" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -0 $run 2>/dev/null || die "the run did not wait"
  kill -TERM $run
  wait $run
  status=$?
  [ $status -ne 0 ] || die "a terminated run said it succeeded"
  [ "$(sums)" = "$before" ] || die "the folder changed"
  [ -z "$(hidden)" ] || die "hidden entries left: $(hidden)"
  ;;
namespace)
  # A live run in another pid namespace, held back in its commit: a run of another file in
  # the folder meanwhile leaves its entries alone, and it completes.
  need unshare
  need strace
  unshare --pid --fork true 2>/dev/null || exit 77
  series
  unshare --pid --fork strace -f -o /dev/null -e inject=renameat:delay_enter=3000000 \
    "$cli" "$dir/notes.bin" >"$root/held.out" 2>&1 &
  held=$!
  for _ in $(seq 100); do
    [ "$(ls -A "$dir" | grep -c '^\.ptcdrop')" -ge 3 ] && break
    sleep 0.1
  done
  "$cli" "$dir/other.bin" >/dev/null || die "the other run failed"
  wait $held || die "the held run failed: $(cat "$root/held.out")"
  "$cli" --join "$dir/NOTES_0.ptc" >/dev/null || die "the joined series failed"
  cmp -n 140000 "$dir/notes.bin" "$dir/NOTES.dat" || die "the series is not the new file"
  [ -z "$(hidden)" ] || die "hidden entries left: $(hidden)"
  ;;
look-alike)
  # Files that only look like ours are the user's: never removed.
  series
  printf 'mine' >"$dir/.ptcdrop-1-2-3"
  printf 'mine' >"$dir/.ptcdrop~abc"
  printf 'mine' >"$dir/.ptcdrop-run-0000000000000"
  printf 'mine' >"$dir/.ptcdrop-0000000000000-1"
  : >"$dir/.ptcdrop-0000000000001-1"
  "$cli" "$dir/notes.bin" >/dev/null || die "the run failed"
  for name in .ptcdrop-1-2-3 .ptcdrop~abc .ptcdrop-run-0000000000000 .ptcdrop-0000000000000-1 \
    .ptcdrop-0000000000001-1; do
    [ -e "$dir/$name" ] || die "$name was removed"
  done
  ;;
dry-run)
  # A killed run's leftovers stay through a dry run (it writes and removes nothing), and
  # the next real run puts them right.
  need strace
  series
  strace -f -o /dev/null -e inject=renameat:signal=SIGKILL:when=2 "$cli" "$dir/notes.bin" \
    >/dev/null 2>&1
  [ -n "$(hidden)" ] || die "the killed run left nothing to recover"
  listing=$(ls -A "$dir")
  before=$(sums)
  "$cli" --dry-run "$dir/other.bin" >/dev/null || die "the dry run failed"
  [ "$(ls -A "$dir")" = "$listing" ] || die "the dry run changed the folder"
  [ "$(sums)" = "$before" ] || die "the dry run changed a file"
  "$cli" "$dir/other.bin" >/dev/null || die "the next run failed"
  [ -z "$(hidden)" ] || die "hidden entries left: $(hidden)"
  ;;
no-clobber)
  # A name that appears while the commit is held back is not replaced: Exists, status 1.
  need strace
  head -c 140000 /dev/urandom >"$dir/notes.bin"
  strace -f -o /dev/null -e inject=renameat2,linkat:delay_enter=2000000 \
    "$cli" --no-clobber "$dir/notes.bin" >"$root/out" 2>&1 &
  run=$!
  for _ in $(seq 100); do
    [ "$(ls -A "$dir" | grep -c '^\.ptcdrop-.*-[0-9]')" -ge 3 ] && break
    sleep 0.05
  done
  printf 'theirs' >"$dir/NOTES_1.ptc"
  wait $run
  status=$?
  [ $status -eq 1 ] || die "status $status: $(cat "$root/out")"
  [ "$(cat "$dir/NOTES_1.ptc")" = theirs ] || die "the file that appeared was replaced"
  [ ! -e "$dir/NOTES_0.ptc" ] && [ ! -e "$dir/NOTES_2.ptc" ] || die "part of the series went in"
  [ -z "$(hidden)" ] || die "hidden entries left: $(hidden)"
  ;;
group-flush)
  # Files packed over their older outputs: their data reach the disk with one flush of the
  # file system for a group of files, never a flush per file, with the pool and with one job
  # alike, and every output is the new one.
  need strace
  changeAll() { for i in $(seq 40); do head -c 700 /dev/urandom >"$dir/f$i.txt"; done; }
  changeAll
  "$cli" "$dir"/f*.txt >/dev/null || die "packing failed"
  mkdir "$root/sources"
  for jobs in 2 1; do
    changeAll
    cp "$dir"/f*.txt "$root/sources/"
    strace -f -qq -o "$root/trace" -e trace=fsync,fdatasync,syncfs "$cli" --jobs $jobs \
      "$dir"/f*.txt >/dev/null || die "replacing failed (--jobs $jobs)"
    ! grep -Eq '^[0-9]+ +f(data)?sync\(' "$root/trace" ||
      die "flushed file by file (--jobs $jobs): $(cat "$root/trace")"
    flushes=$(grep -c 'syncfs(' "$root/trace")
    [ "$flushes" -ge 1 ] || die "replaced without a flush (--jobs $jobs)"
    [ "$flushes" -le 10 ] || die "$flushes flushes for 40 files (--jobs $jobs)"
    mkdir "$root/unpacked"
    cp "$dir"/*.ptc "$root/unpacked/"
    "$cli" "$root/unpacked"/*.ptc >/dev/null || die "unpacking failed"
    for i in $(seq 40); do
      cmp -s -n 700 "$root/sources/f$i.txt" "$root/unpacked/F$i.dat" ||
        die "F$i.ptc is not the new version (--jobs $jobs)"
    done
    rm -r "$root/unpacked"
    [ -z "$(hidden)" ] || die "hidden entries left: $(hidden)"
  done
  ;;
*)
  echo "unknown case $case_name" >&2
  exit 2
  ;;
esac
echo "folder-run $case_name: passed"
