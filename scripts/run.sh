#!/usr/bin/env bash
# Installs what is missing, builds the launcher and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${FERNWICK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fernwick
# Registers the fernwick:// link scheme with the desktop for this build of the launcher.
apps=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$apps"
exe=$build/src/app/fernwick
[[ $exe == /* ]] || exe=$PWD/$exe
sed "s|@FERNWICK_EXEC@|$exe|" packaging/linux/fernwick.desktop \
  >"$apps/fernwick.desktop"
# The application's icon, drawn beside the program, under the name the desktop entry gives.
icons=${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor
for pair in 32x32.png:32x32 128x128.png:128x128 128x128@2x.png:256x256 icon.png:512x512; do
  mkdir -p "$icons/${pair#*:}/apps"
  cp "$build/src/app/icons/${pair%%:*}" "$icons/${pair#*:}/apps/fernwick.png"
done
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$apps" || true; fi
if command -v xdg-mime >/dev/null; then xdg-mime default fernwick.desktop x-scheme-handler/fernwick || true; fi
exec "$build/src/app/fernwick" "$@"
