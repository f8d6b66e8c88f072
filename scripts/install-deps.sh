#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present.
# With --package also what making and checking the Debian package needs.
set -euo pipefail
packages=(qt6-base-dev qt6-serialport-dev cmake ninja-build g++ xvfb xauth fonts-wqy-microhei
          libgtest-dev libbenchmark-dev ccache clang libclang-rt-14-dev)
if [ "${1:-}" = "--package" ]; then
    packages+=(dpkg-dev fakeroot file librsvg2-bin desktop-file-utils appstream lintian)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 update
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y "${missing[@]}"
