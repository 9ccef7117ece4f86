#!/usr/bin/env bash
# Installs everything Tablora needs to build, run and test on Debian 12 (run as root).
# --test adds what the tests need, --package what making the package needs.
# Quick when everything is already there: apt only runs when a package is missing.
set -euo pipefail
# qt6-base-private-dev: Qt's PDF engine, which the PDF export extends. fonts-symbola: emoji.
build=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-private-dev qt6-qpa-plugins
       libqt6svg6 libzip-dev nettle-dev libicu-dev libexpat1-dev zlib1g-dev fontconfig fonts-liberation2
       fonts-crosextra-carlito fonts-noto-core fonts-noto-cjk fonts-symbola)
test=(libgtest-dev libgmock-dev libbenchmark-dev libxlsxwriter-dev clang libclang-rt-14-dev
      clang-format xvfb xauth python3 python3-docx python3-openpyxl python3-xlsxwriter
      libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils mupdf-tools python3-xlrd)
# Making the Debian package (scripts/package.sh) and checking it.
package=(dpkg-dev file lintian desktop-file-utils appstream man-db bash-completion)
want=("${build[@]}")
case "${1:-}" in
  --test) want+=("${test[@]}" "${package[@]}") ;;
  --package) want+=("${package[@]}") ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
