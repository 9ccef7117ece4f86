#!/usr/bin/env bash
# Makes the Debian package build/tablora_<version>_amd64.deb (Debian 12, as root): installs what
# the build and the packaging need, configures build/ when it is new (without the tests; an
# existing build/ keeps its options), builds, packs, and shows what lintian finds in the package
# (an error fails).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --package
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DTABLORA_GUI=ON >/dev/null
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABLORA_TESTS=OFF >/dev/null
fi
cmake --build build --target package
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
deb=build/tablora_${version}_$(dpkg --print-architecture).deb
test -f "$deb"
echo "== lintian $deb"
report=$(lintian --display-level '>=info' "$deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "${report:-no tags}"
if grep -q '^E:' <<<"$report"; then
  echo "lintian reports errors" >&2
  exit 1
fi
echo "made $deb"
