#!/usr/bin/env bash
# Installs what Tablora needs (Debian 12, as root), builds it and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DTABLORA_TESTS=OFF >/dev/null
cmake --build build
exec ./build/bin/tablora "$@"
