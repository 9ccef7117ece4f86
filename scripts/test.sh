#!/usr/bin/env bash
# Installs what the tests need (Debian 12, as root), builds and runs every test: the normal build
# (display tests under Xvfb), the ASan+UBSan build of the tests, and the fuzz targets for a
# bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
jobs=$(nproc)
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

echo "== build"
cmake -S . -B build -G Ninja -DTABLORA_TESTS=ON -DTABLORA_BENCH=ON >/dev/null
cmake --build build -j "$jobs"

echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs" -LE xvfb) | tee -a "$summary"
# Tests that open windows share one X server; they run one at a time so that no client is refused.
echo "== tests that need a display (Xvfb)"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 1 -L xvfb) | tee -a "$summary"

# The Debian package as a user makes it, with lintian's report (its contents are checked by the
# package tests above).
echo "== Debian package"
bash scripts/package.sh

echo "== tests under ASan+UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTABLORA_SANITIZE=ON -DTABLORA_GUI=OFF \
      -DTABLORA_TESTS=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -LE xvfb) | tee -a "$summary"

if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTABLORA_FUZZ=ON -DTABLORA_GUI=OFF -DTABLORA_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs"
  bash fuzz/run.sh build-fuzz "${TABLORA_FUZZ_SECONDS:-30}"
fi

# Every run above passed (the script stops at the first failure): one closing line for all of them.
total=$(grep -oE 'tests failed out of [0-9]+' "$summary" | awk '{n += $5} END {print n + 0}')
skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$summary" || true)
echo "tests: $((total - skipped)) passed, 0 failed, $skipped skipped"
