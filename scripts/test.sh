#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. With --sanitize the build
# uses AddressSanitizer and UndefinedBehaviorSanitizer (in its own build folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
if [ "${1:-}" = "--sanitize" ]; then
    build_dir="$root/build-asan"
    "$root/scripts/build.sh" "$build_dir" -DNOVAGATE_SANITIZE=ON -DNOVAGATE_BENCH=OFF -DNOVAGATE_WERROR=ON \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
    build_dir="$root/build"
    "$root/scripts/build.sh" "$build_dir" -DNOVAGATE_WERROR=ON
fi
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
