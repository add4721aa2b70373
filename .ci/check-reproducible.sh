#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the package of the checked-out commit a second time, in another folder, with
# another umask and time zone, and compares it byte for byte with DEB (the package made
# from build/default). A difference is shown with diffoscope where it is installed.
#   .ci/check-reproducible.sh DEB
set -euo pipefail
cd "$(dirname "$0")/.."
fail() { echo "check-reproducible: $*" >&2; exit 1; }
deb=$(realpath "${1:?usage: check-reproducible.sh DEB}")
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  fail "the work tree has changes that are not committed: the second build would not have them"

work=$(mktemp -d /tmp/ptcdrop-second-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "-- building the package again in $work (umask 0077, TZ=Pacific/Kiritimati)"
git clone -q --no-local "$PWD" "$work/source"
(
  umask 0077
  export TZ=Pacific/Kiritimati LC_ALL=C.UTF-8
  cd "$work/source"
  # The programs and what the package installs; the tests are not needed for it.
  cmake --preset default -DPTCDROP_BUILD_TESTS=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
  cmake --build --preset default -j"$(nproc)" >"$work/build.log" 2>&1 ||
    { tail -n 50 "$work/build.log" >&2; exit 1; }
  cpack --config build/default/CPackConfig.cmake -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
) || fail "the second build failed"
second=$(ls "$work"/package/ptcdrop_*.deb)
if cmp -s "$deb" "$second"; then
  echo "   $(basename "$deb"): both builds are identical ($(sha256sum <"$deb" | cut -c1-16)…)"
  exit 0
fi
# Kept beside the first, for a closer look.
cp "$second" "$(dirname "$deb")/second-build-$(basename "$deb")"
if command -v diffoscope >/dev/null; then
  diffoscope --text - "$deb" "$second" | head -n 200 >&2 || true
else
  cmp "$deb" "$second" >&2 || true
fi
fail "two builds of the same commit give different packages"
