#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the layers stay apart (DESIGN.md, "Layers"): the codec and the format make no
# file, descriptor or thread call, and no source includes a header of a higher layer. CMake
# keeps the link order (src/CMakeLists.txt); this keeps the includes and the calls.
#   scripts/check-layers.sh    run from anywhere inside the clone; exits 1 on a breach
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0

# The pure layers: tests and fuzzers check their rules in memory.
if grep -rnE 'QFile|QDir|QFileInfo|QSaveFile|::open|fopen|std::thread|QThread|pthread|unistd' \
  src/codec src/format; then
  echo "check-layers: a file, descriptor or thread call in src/codec or src/format (above)" >&2
  failed=1
fi

# forbid_includes LAYER HIGHER...: no source of LAYER includes a header that lives in HIGHER.
# Headers are named with their layer ("engine/Batch.h"), from src/.
forbid_includes() {
  local layer=$1
  shift
  local higher
  for higher in "$@"; do
    if grep -rnE "#include \"$higher/" "src/$layer"; then
      echo "check-layers: src/$layer includes a header of src/$higher (above)" >&2
      failed=1
    fi
  done
}
# Every project header is named with its layer, so that a reader sees where it lives.
if grep -rnE '#include "[A-Za-z]+\.h"' src | grep -v 'ui_[A-Za-z]*\.h'; then
  echo "check-layers: a header included without its layer (above)" >&2
  failed=1
fi
forbid_includes codec format platform engine
forbid_includes format platform engine
forbid_includes platform format engine
forbid_includes engine app cli

if [ $failed -ne 0 ]; then
  exit 1
fi
echo "check-layers: src/codec and src/format are pure; no layer includes a higher one"
