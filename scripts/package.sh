#!/usr/bin/env bash
# Installs what is missing, builds the two programs and the desktop files in build/ and makes
# the Debian package build/novagate_<version>_amd64.deb. Install it with
#   sudo apt-get install ./build/novagate_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --package
# The same configuration as scripts/test.sh, so both share one build folder.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2" -DNOVAGATE_WERROR=ON >/dev/null
cmake --build "$root/build" --target novagate novagate-sim novagate_desktop_files
rm -f "$root"/build/novagate_*.deb
(cd "$root/build" && cpack -G DEB >/dev/null)
ls "$root"/build/novagate_*.deb
