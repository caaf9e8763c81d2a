#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for TAVLO_FUZZ_SECONDS (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TAVLO_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTAVLO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)"
# The targets run side by side, each on a core of its own.
run_target() {
  local bin=$1 name work
  name=$(basename "$bin"); name=${name#fuzz_}
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    "$work" "tests/fuzz/corpus/$name" 2>"build-fuzz/$name.log"
}
pids=() names=()
for bin in build-fuzz/bin/fuzz_*; do
  name=$(basename "$bin"); name=${name#fuzz_}
  echo "Fuzzing $name for ${seconds}s"
  run_target "$bin" & pids+=($!) names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "$name:"; grep -E 'stat::number_of_executed_units|Done' "build-fuzz/$name.log" | tail -n 2
  else
    tail -n 60 "build-fuzz/$name.log"; echo "fuzz target $name failed"; failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: all targets ran clean"
