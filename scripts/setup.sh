#!/usr/bin/env bash
# Installs, from Debian's packages only, everything the build and the tests need.
# Idempotent: when every package is present it only checks and returns.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-tools-dev libqt6opengl6-dev
  juce-modules-source libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libgif-dev
  libminizip-dev zlib1g-dev libsqlite3-dev libasound2-dev sqlite3 zip unzip
  clang libclang-rt-14-dev clang-format
  xvfb xauth x11-utils imagemagick fonts-dejavu-core
  python3-fonttools fonts-ricty-diminished
  stress-ng
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
