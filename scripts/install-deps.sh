#!/usr/bin/env bash
# Installs the Debian packages the game, its tools and its tests need, when any is missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libode-dev libsdl2-dev libsdl2-mixer-dev libebur128-dev libepoxy-dev libglm-dev libfreetype-dev fonts-dejavu-core
  libimgui-dev libssl-dev libcurl4-openssl-dev xdg-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache xvfb xauth xdotool imagemagick mesa-utils libgl1-mesa-dri x11-xserver-utils
  libboost-dev libsqlite3-dev libpq-dev postgresql chromium nlohmann-json3-dev
  libstb-dev dpkg-dev file lintian desktop-file-utils appstream clang-format curl
)
# The fuzz target for level records (scripts/fuzz.sh) is built with clang, on demand only.
if [ "${1:-}" = "--fuzz" ]; then packages+=(clang-14 libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
