#!/usr/bin/env bash
# Builds the splash picture generator and draws resources/Splash/tablora-splash.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -fPIC scripts/art/make_splash.cpp -o "$tmp/make_splash" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make_splash" resources/Splash/tablora-splash.png
