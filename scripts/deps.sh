#!/usr/bin/env bash
# Installs the Debian packages the launcher needs to build, run and test.
# Idempotent: when everything is present it only runs one dpkg query; apt-get update runs only
# when something is missing. `scripts/deps.sh --fuzz` adds clang for the fuzz targets.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost1.81-dev libboost-url1.81-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  nlohmann-json3-dev libspdlog-dev libfmt-dev
  libbrotli-dev libfontconfig-dev libfreetype-dev
  libhowardhinnant-date-dev libsecret-1-dev
  libpng-dev zlib1g-dev
  libpugixml-dev
  libarchive-dev
  # mods.toml metadata of mod jars
  libtomlplusplus-dev
  # unpacks the LZMA files of the published Java runtimes
  liblzma-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the font tests read the DejaVu fonts; the HTTP benchmark compares with curl
  fonts-dejavu-core curl
  # opens folders, files and the page in the desktop's programs
  xdg-utils
  # javac and jar build the fake game and the fake installer processor the tests run
  openjdk-17-jdk-headless
  # the page's tests drive it in a headless browser
  chromium
  # full Unicode lower case and the Alphabetic property of the content search and listings
  libicu-dev
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p installed" <<<"$installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page (ui/) is built with Vite from the packages locked in ui/package-lock.json; they are
# installed here so that the build itself needs no network. Node 20 or newer is needed.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Node.js 20 or newer with npm is needed to build the page (ui/)" >&2
  exit 1
fi
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 20 ]; then
  echo "Node.js 20 or newer is needed to build the page (ui/); found $(node --version)" >&2
  exit 1
fi
ui=$(cd "$(dirname "$0")/../ui" && pwd)
# npm ci runs again only when the lock file changed since the last install.
if ! cmp -s "$ui/package-lock.json" "$ui/node_modules/.fernwick-installed-lock.json"; then
  (cd "$ui" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$ui/package-lock.json" "$ui/node_modules/.fernwick-installed-lock.json"
fi
