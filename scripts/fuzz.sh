#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz and runs each for a while over
# its seed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   default: 600 seconds for every target
# ./test runs it with a few seconds per target. New inputs that reach new code are kept in
# build-fuzz/corpus/TARGET (the committed seeds in fuzz/corpus stay as they are); a crash,
# leak, timeout or out-of-memory stops the run with a non-zero status and leaves its input in
# build-fuzz/artifacts. Set FUZZ_JOBS to run several processes per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_rtf fuzz_text fuzz_file_list fuzz_named_pasteboard fuzz_image
  fuzz_port_message)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${launcher[@]}" >/dev/null
fi
cmake --build build-fuzz --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  # The picture reader gets a memory limit; every target a per-input time limit.
  extra=()
  [ "$target" = fuzz_image ] && extra+=(-rss_limit_mb=1536 -malloc_limit_mb=1024)
  echo "== $target: ${seconds}s"
  status=0
  build-fuzz/$target "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=10 \
    -max_len=262144 -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$target- \
    ${FUZZ_JOBS:+-jobs=$FUZZ_JOBS -workers=$FUZZ_JOBS} "${extra[@]}" \
    >"build-fuzz/$target.log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|peak_rss_mb)' \
    "build-fuzz/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "build-fuzz/$target.log"
    echo "$target: fault found, its input is in build-fuzz/artifacts"
    exit 1
  fi
done
