#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, starting from its seed corpus
# (fuzz/corpus/NAME, if present). Usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
for fuzzer in "$build"/fuzzers/*; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds=()
  [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
  echo "-- $name for ${seconds}s"
  status=0
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -max_len=262144 \
      -print_final_stats=0 "$work" "${seeds[@]}" > "$work.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$work.log"
    rm -rf "$work" "$work.log"
    exit "$status"
  fi
  tail -n 2 "$work.log"
  rm -rf "$work" "$work.log"
done
