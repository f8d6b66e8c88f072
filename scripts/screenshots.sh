#!/usr/bin/env bash
# Makes the pictures in docs/ from the running window against simulated nodes on loopback,
# under Xvfb: nodes found by a search, responders by "Find", sources by real streams.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DNOVAGATE_WERROR=ON
cd "$root/build"
NOVAGATE_SCREENSHOT_DIR="$root/docs" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" \
    ./tests/tests_app --gtest_also_run_disabled_tests --gtest_filter='Screenshots.*'
