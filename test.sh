#!/usr/bin/env bash
# Builds Kestrum with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test (those
# that need an X11 display on an X server of their own, those that cannot run under the
# sanitizers in a plain build of their own).
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

tools/setup.sh

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
jobs=$(nproc)
build=${KESTRUM_BUILD_DIR:-build/test}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og" \
  -DKESTRUM_SANITIZE=ON -DKESTRUM_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

# The tests' temporary folders on a memory file system where there is room: the engine flushes
# every commit to the disk, which on a real disk makes the multi-process tests wait for it
# and tests nothing more (a killed program's writes survive in the page cache either way).
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] &&
   [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -ge 2097152 ]; then
  TMPDIR=$(mktemp -d /dev/shm/kestrum-tests.XXXXXX)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions="$root/tools/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

# Only in a full run: the tests that need a display of the X11 kind on an X server of their own
# (global hot keys, pressed by xdotool; the walk-through of the program under a window manager,
# whose screenshots go to $KESTRUM_SHOTS or <build>/walkthrough_shots), and those that cannot
# run under the sanitizers, in a plain build of their own targets: the heap policy (the address
# sanitizer brings its own allocator).
if [ $# -eq 0 ]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -- "$build/platform/gui/platform_gui_qt_tests" \
    --gtest_filter='HotKeyManager.X11*' --gtest_brief=1
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" -- \
    "$build/organizer/shell/app/organizer_shell_app_qt_tests" --gtest_filter='Walkthrough.*' --gtest_brief=1

  plain=${KESTRUM_PLAIN_BUILD_DIR:-build/plain}
  cmake -S . -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -Og" \
    -DKESTRUM_SANITIZE=OFF -DKESTRUM_TESTS=ON >/dev/null
  cmake --build "$plain" -j "$jobs" --target platform_core_tests
  ctest --test-dir "$plain" --output-on-failure --no-tests=error -R '^HeapPolicyTest$'
fi
