#!/usr/bin/env bash
# Lays out the AppImage folder of a built launcher: the program and its window module in usr/bin,
# the desktop entry and the application's icon at the top and in usr/share.
#
# usage: scripts/appdir.sh [build folder] [AppDir]   (defaults: build, build/Fernwick.AppDir)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
out=${2:-$build/Fernwick.AppDir}
app=$build/src/app
for file in fernwick fernwick-window.so icons/32x32.png icons/128x128.png \
  icons/128x128@2x.png icons/icon.png; do
  [[ -f $app/$file ]] || { echo "appdir: $app/$file is missing; build the fernwick target" >&2; exit 1; }
done

# Laid out beside the target and renamed into place, so a failed run leaves no half folder.
partial=$out.partial
rm -rf "$partial"
mkdir -p "$partial/usr/bin" "$partial/usr/share/applications"
cp "$app/fernwick" "$app/fernwick-window.so" "$partial/usr/bin/"
sed 's|@FERNWICK_EXEC@|fernwick|' "$root/packaging/linux/fernwick.desktop" \
  >"$partial/usr/share/applications/fernwick.desktop"
for pair in 32x32.png:32x32 128x128.png:128x128 128x128@2x.png:256x256 icon.png:512x512; do
  mkdir -p "$partial/usr/share/icons/hicolor/${pair#*:}/apps"
  cp "$app/icons/${pair%%:*}" "$partial/usr/share/icons/hicolor/${pair#*:}/apps/fernwick.png"
done
cp "$partial/usr/share/applications/fernwick.desktop" "$partial/fernwick.desktop"
cp "$app/icons/128x128@2x.png" "$partial/fernwick.png"
ln -s fernwick.png "$partial/.DirIcon"
ln -s usr/bin/fernwick "$partial/AppRun"
rm -rf "$out"
mv "$partial" "$out"
