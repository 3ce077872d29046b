#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
palven_ensure_deps
palven_configure build
cmake --build build
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j "$(nproc)")

# Fuzz the archive reader, the PPM decoder, the calculator and the drawing
# file for a short, bounded time when clang is available.
if command -v clang++ >/dev/null 2>&1; then
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz
  mkdir -p build-fuzz/corpus
  if ! build-fuzz/archive_fuzz -seed=1 -max_total_time=30 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/seeds > build-fuzz/fuzz.log 2>&1; then
    tail -n 60 build-fuzz/fuzz.log
    echo "error: the archive fuzz target failed; the input is in build-fuzz/" >&2
    exit 1
  fi
  tail -n 1 build-fuzz/fuzz.log
  mkdir -p build-fuzz/corpus-ppm
  if ! build-fuzz/ppm_fuzz -seed=1 -max_total_time=30 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix=build-fuzz/ build-fuzz/corpus-ppm fuzz/seeds-ppm > build-fuzz/fuzz-ppm.log 2>&1; then
    tail -n 60 build-fuzz/fuzz-ppm.log
    echo "error: the PPM fuzz target failed; the input is in build-fuzz/" >&2
    exit 1
  fi
  tail -n 1 build-fuzz/fuzz-ppm.log
  # The expression calculator, on formulas of any bytes.
  mkdir -p build-fuzz/calc-corpus
  if ! build-fuzz/calc_fuzz -seed=1 -max_total_time=15 -max_len=256 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix=build-fuzz/ build-fuzz/calc-corpus > build-fuzz/calc-fuzz.log 2>&1; then
    tail -n 60 build-fuzz/calc-fuzz.log
    echo "error: the calculator fuzz target failed; the input is in build-fuzz/" >&2
    exit 1
  fi
  tail -n 1 build-fuzz/calc-fuzz.log
  # The drawing file: read, written, read again and drawn.
  mkdir -p build-fuzz/drawing-corpus
  if ! build-fuzz/drawing_fuzz -seed=1 -max_total_time=30 -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix=build-fuzz/ build-fuzz/drawing-corpus fuzz/drawing-seeds > build-fuzz/drawing-fuzz.log 2>&1; then
    tail -n 60 build-fuzz/drawing-fuzz.log
    echo "error: the drawing fuzz target failed; the input is in build-fuzz/" >&2
    exit 1
  fi
  tail -n 1 build-fuzz/drawing-fuzz.log
fi
