#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the game need,
# skipping the ones already present. Needs root (or sudo).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libsimdjson-dev libsqlite3-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth xdotool python3
  # The web build: the toolchain and the tools that build the libraries from
  # Debian's source packages, and the browser its tests run in.
  emscripten node-acorn nodejs dpkg-dev make tcl xz-utils chromium
  # The page's lighter assets: palette sprites, 22 kHz Vorbis, a font subset.
  pngquant vorbis-tools python3-fonttools
  # The fuzz targets: clang and its libFuzzer runtime.
  clang libclang-rt-14-dev
  python3-matplotlib  # the curve plot of tools/difficulty/human_curve.py
  python3-pil python3-numpy  # tools/art/cvd_check.py, the colour-vision check
  # The online boards' server: its database, client library, HTTP and hashing.
  postgresql libpqxx-dev libcpp-httplib-dev libssl-dev curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's nodejs comes without npm (other builds of nodejs bring their own).
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
