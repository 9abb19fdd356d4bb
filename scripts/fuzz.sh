#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build/fuzz and runs each for
# FUZZ_SECONDS seconds (default 60) from its seed corpus in fuzz/corpus/<target>/. Fails on a crash,
# a sanitizer report, or any input that takes more than 100 ms (the targets abort on those).
# New inputs found along the way go to build/fuzz/found/<target>/, the committed corpus is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
build=build/fuzz
cxx="${FUZZ_CXX:-clang++-14}"
if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found (install clang-14 and libclang-rt-14-dev, see packages.txt)" >&2
  exit 1
fi
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build"

declare -A max_len=([relay_frame]=66100 [session_datagram]=4096 [net_message]=65536 [reliable_channel]=8192)
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
for target in relay_frame session_datagram net_message reliable_channel; do
  found="$build/found/$target"
  mkdir -p "$found"
  log="$build/$target.log"
  echo "fuzz: $target for ${seconds}s"
  if "$build/fuzz_$target" "$found" "fuzz/corpus/$target" -max_total_time="$seconds" \
      -max_len="${max_len[$target]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/$target-" >"$log" 2>&1; then
    echo "fuzz: $target ok ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo '?') runs)"
  else
    echo "fuzz: $target FAILED; the input is kept as $build/$target-*; log: $log" >&2
    grep -E 'SLOW INPUT|ERROR|broke|runtime error|Test unit written' "$log" | head -20 >&2 || true
    failed=1
  fi
done
exit "$failed"
