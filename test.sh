#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build and its tests; the same suite built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer (any report fails the run); then every fuzz
# target for a bounded time. PALVEN_JOBS sets the parallelism (default: all
# cores), PALVEN_FUZZ_SECONDS the time of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
palven_ensure_deps
export QT_QPA_PLATFORM=offscreen
jobs="${PALVEN_JOBS:-$(nproc)}"
fuzz_seconds="${PALVEN_FUZZ_SECONDS:-20}"
# Reports the wall time of a stage and the CPU time used so far (children's
# user and system time, the second line of "times"): what a CI run costs.
stage_start=$SECONDS
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
stage_done() {
  times > "$times_file"  # in this shell: a command substitution would see no children
  echo "== $1: $((SECONDS - stage_start)) s; CPU so far: $(tail -n 1 "$times_file")"
  stage_start=$SECONDS
}

# A failing stage fails the run at the end; the later stages still run, so
# that one run shows every fault. A build that fails stops at once.
failed=0
palven_configure build
cmake --build build -j "$jobs"
stage_done "build"
(cd build && ctest --output-on-failure -j "$jobs") || failed=1
stage_done "tests"

# The sanitizer build: no benchmarks, little optimisation and line tables
# only, which keeps it quick to build and to run, and the code's assertions
# on (no -DNDEBUG): a broken invariant stops a test or a fuzz run. It also
# holds the fuzz targets.
asan_flags="-O1 -gline-tables-only"
palven_configure build-asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPALVEN_SANITIZE=ON -DPALVEN_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELEASE="$asan_flags" -DCMAKE_CXX_FLAGS_RELEASE="$asan_flags"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
asan_options=halt_on_error=1:abort_on_error=1:check_initialization_order=1
# The build runs the library builder, itself sanitized.
ASAN_OPTIONS="$asan_options:detect_leaks=0" cmake --build build-asan -j "$jobs"
stage_done "sanitizer build"
# Leaks are looked for in the tests without windows; the GUI libraries keep
# memory to the end by design.
(cd build-asan && ASAN_OPTIONS="$asan_options:detect_leaks=1" \
  ctest --output-on-failure -j "$jobs" -L '^(platform|archive)$') || failed=1
(cd build-asan && ASAN_OPTIONS="$asan_options:detect_leaks=0" \
  ctest --output-on-failure -j "$jobs" -LE '^(platform|archive)$') || failed=1
stage_done "sanitizer tests"

# Fuzzing: one line per target: the target, its folder of hand-made seeds in
# fuzz/seeds ("-": none), and files of the shipped library (in build-asan/bin)
# that seed it too (small ones: a run's work grows with its input; the tree
# seeds hold a cut-down copy of the template library's tree). Extra libFuzzer
# options go into fuzz_options. What a run finds stays in
# build-asan/fuzzing/<target>/corpus.
fuzz_targets=(
  "archive_fuzz      archive"
  "ppm_fuzz          ppm"
  "cll_fuzz          cll          lib/*.cll"
  "cll_password_fuzz cll          lib/*.cll"
  "cll_payload_fuzz  cll_payload  lib/ContentList.cll"
  "wmf_fuzz          wmf          img/*.wmf"
  "emf_fuzz          emf"
  "richtext_fuzz     richtext"
  "ini_fuzz          ini"
  "tree_fuzz         tree         lib/sysdoc.db"
  "calc_fuzz         -"
  "drawing_fuzz      drawing"
)
# archive_fuzz: room for archives of several records and blocks, beyond its
# largest seed. emf_fuzz, wmf_fuzz: the many-edged seeds (up to 280 KB) are
# taken as their first 16 KB; at full length every input drawn from them costs
# tens of milliseconds under the sanitizers and the run tries a few hundred
# inputs in place of tens of thousands (their whole drawing is timed by the
# picture tests).
declare -A fuzz_options=([calc_fuzz]="-max_len=256" [archive_fuzz]="-max_len=16384" [emf_fuzz]="-max_len=16384"
  [wmf_fuzz]="-max_len=16384")
export ASAN_OPTIONS="$asan_options:detect_leaks=0"
# Runs one target over its corpus and seeds; its log and any failing input
# stay in build-asan/fuzzing/<target>/.
fuzz_one() {
  local target="$1" seeds="$2" shipped="$3" pattern
  local work="build-asan/fuzzing/$target"
  rm -rf "$work/seeds"
  mkdir -p "$work/corpus" "$work/seeds"
  touch "$work/failed"  # until the run has passed
  if [ "$seeds" != - ]; then
    cp fuzz/seeds/"$seeds"/* "$work/seeds/"
  fi
  for pattern in $shipped; do
    cp build-asan/bin/$pattern "$work/seeds/"
  done
  # Leaks are not looked for here (see ASAN_OPTIONS): libFuzzer's own check
  # would only run every input that keeps memory (a font cache) twice.
  # shellcheck disable=SC2086 # the options are words
  "build-asan/bin/$target" -seed=1 -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -detect_leaks=0 \
    ${fuzz_options[$target]:-} \
    -artifact_prefix="$work/" "$work/corpus" "$work/seeds" > "$work/fuzz.log" 2>&1
  rm "$work/failed"
}
for line in "${fuzz_targets[@]}"; do
  read -r target seeds shipped <<< "$line"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$target" "$seeds" "${shipped:-}" &
done
wait
stage_done "fuzzing"
for line in "${fuzz_targets[@]}"; do
  read -r target _ <<< "$line"
  work="build-asan/fuzzing/$target"
  if [ -e "$work/failed" ]; then
    tail -n 60 "$work/fuzz.log" || true
    echo "error: the fuzz target $target failed; the input is in $work/" >&2
    failed=1
  else
    echo "$target: $(tail -n 1 "$work/fuzz.log")"
  fi
done
exit "$failed"
