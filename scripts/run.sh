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
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$apps" || true; fi
if command -v xdg-mime >/dev/null; then xdg-mime default fernwick.desktop x-scheme-handler/fernwick || true; fi
exec "$build/src/app/fernwick" "$@"
