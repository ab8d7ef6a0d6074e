#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Safe to run every time:
# with everything present it only checks. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libfmt-dev zlib1g-dev libsqlite3-dev
  qt6-serialport-dev
  qt6-multimedia-dev fonts-liberation2
  qt6-charts-dev libqt6opengl6-dev
  libcurl4-openssl-dev libxcb1-dev
  libzip-dev libssl-dev
  libqscintilla2-qt6-dev
  xvfb xauth xdotool openbox trayer
  jq
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
