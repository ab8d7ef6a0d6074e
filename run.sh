#!/usr/bin/env bash
# Builds Kestrum when needed (an optimised build in build/release), makes its data folder with
# a fresh database when there is none, and starts it. The default account's user id and
# password are shown in the welcome window at the first start.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Kestrum needs a graphical display, and none is set (neither DISPLAY nor WAYLAND_DISPLAY)." >&2
  echo "Start ./run.sh from a desktop session." >&2
  exit 1
fi

tools/setup.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
build=${KESTRUM_RUN_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_TESTS=OFF >/dev/null
# The data folder (kestrum_data) keeps an existing database and makes one when there is none;
# the resource library holds the window textures.
cmake --build "$build" --target kestrum kestrum_data kestrum_resource_library -j "${KESTRUM_JOBS:-$(nproc)}"
exec "$build/kestrum"
