#!/usr/bin/env bash
# Installs the Debian packages the launcher needs to build, run and test.
# Idempotent: when everything is present it only runs one dpkg query; apt-get update runs only
# when something is missing. `scripts/deps.sh --fuzz` adds clang for the fuzz targets,
# `--bench` the benchmarks' mirror and peers.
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
  # update signatures (minisign: Ed25519 and BLAKE2b); the tests sign with Debian's minisign
  libsodium-dev minisign
  # full Unicode lower case and the Alphabetic property of the content search and listings
  libicu-dev
  # the native window (GTK 3 with WebKitGTK), and the display, window manager, compositor (for
  # the window's shadow) and input (XTest clicks) its tests use
  libwebkit2gtk-4.1-dev xvfb xauth openbox libx11-dev xcompmgr libxtst-dev
  # the co-op tunnel's interop tests and bench build an independent Yamux peer offline
  golang-go golang-github-hashicorp-yamux-dev golang-github-gorilla-websocket-dev
)
# `--bench`: the modpack benchmark serves its mirror with nginx and times aria2c beside the
# launcher; the bridge benchmark drives the bridge and nginx with wrk too; the serde benchmark
# reads its records with simdjson beside ours (the tests need none).
if [ "${1:-}" = "--bench" ]; then
  packages+=(nginx aria2 libsimdjson-dev wrk)
fi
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
# installed here so that the build itself needs no network. Vite needs Node.js 20.19 or 22.12 or
# newer. Debian 12's own is 18: then a Node.js of a pinned version is fetched from the npm
# registry (the node-linux-* packages carry the official binaries), checked against its pinned
# digest and unpacked into <build folder>/node, where the build and the page tests look first.
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FERNWICK_BUILD_DIR:-build}
[[ $build == /* ]] || build=$root/$build
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "Installing: nodejs npm"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends nodejs npm
fi

node_fits() {
  "$1" -e 'const [a, b] = process.versions.node.split(".").map(Number);
    process.exit(a > 22 || (a === 22 && b >= 12) || (a === 20 && b >= 19) ? 0 : 1)'
}

node_version=22.24.0
declare -A node_digests=(
  [x64]=vZYPlB3Ivt4JXaj4/JyQy3FOgL8BrEwEoNMhjDA5NgzfkuuoYq3alI41jqdAMjOXbTp1Uc4mLtkU4YJFeVkKIw==
  [arm64]=+QnrFxw9BR1/ucZqYz0vDhgTJ3twG6NC0w3zzOVRdeJvSGgE09t+FWRzTz2IRL2eNUkYx22WFoA28DKqe9mLHg==
)
fetched_node=$build/node/bin/node
if ! node_fits node && ! { [ -x "$fetched_node" ] && node_fits "$fetched_node"; }; then
  case "$(uname -m)" in
    x86_64) arch=x64 ;;
    aarch64) arch=arm64 ;;
    *) echo "Node.js 20.19 or newer is needed to build the page (ui/); found $(node --version)" >&2; exit 1 ;;
  esac
  echo "Node.js $(node --version) is too old for the page; fetching Node.js $node_version into $build/node"
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  (cd "$download" && npm pack --silent "node-linux-$arch@$node_version" >/dev/null)
  archive=$download/node-linux-$arch-$node_version.tgz
  digest=$(openssl dgst -sha512 -binary "$archive" | base64 -w0)
  if [ "$digest" != "${node_digests[$arch]}" ]; then
    echo "The Node.js package from the registry does not match its pinned digest" >&2
    exit 1
  fi
  mkdir -p "$download/unpacked"
  tar -xzf "$archive" -C "$download/unpacked" package/bin/node package/LICENSE
  rm -rf "$build/node.part"
  mkdir -p "$build/node.part"
  mv "$download/unpacked/package/bin" "$download/unpacked/package/LICENSE" "$build/node.part/"
  rm -rf "$build/node"
  mv "$build/node.part" "$build/node"
fi
if [ -x "$fetched_node" ] && ! node_fits node; then
  export PATH="$build/node/bin:$PATH"
fi

ui=$root/ui
# npm ci runs again only when the lock file changed since the last install.
if ! cmp -s "$ui/package-lock.json" "$ui/node_modules/.fernwick-installed-lock.json"; then
  (cd "$ui" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$ui/package-lock.json" "$ui/node_modules/.fernwick-installed-lock.json"
fi

# An independent Discord IPC client checks the test kit's fake Discord once.
rpc=$(cd "$(dirname "$0")/../tests/telemetry/presence/discord_rpc" && pwd)
if ! cmp -s "$rpc/package-lock.json" "$rpc/node_modules/.fernwick-installed-lock.json"; then
  (cd "$rpc" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$rpc/package-lock.json" "$rpc/node_modules/.fernwick-installed-lock.json"
fi

# An independent Yamux server (@chainsafe/libp2p-yamux) for the co-op tunnel's interop test.
yamux_peer=$(cd "$(dirname "$0")/../tests/coop/tunnel/interop/node" && pwd)
if ! cmp -s "$yamux_peer/package-lock.json" "$yamux_peer/node_modules/.fernwick-installed-lock.json"; then
  (cd "$yamux_peer" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$yamux_peer/package-lock.json" "$yamux_peer/node_modules/.fernwick-installed-lock.json"
fi
