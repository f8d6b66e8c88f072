#!/usr/bin/env bash
# Makes the Debian package and checks it as CI does: the menu entry, metainfo and package pass
# their validators; the package installs; the installed program answers --version, starts
# without a display and logs that it read the installed language files and pictures; the
# package is removed again. Needs root (or sudo) for apt-get.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

"$root/scripts/package.sh"
deb="$(ls "$root"/build/novagate_*_amd64.deb)"
version="$(dpkg-deb -f "$deb" Version)"
work="$(mktemp -d)"
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== validators"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work"/tree/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/tree/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error "$deb"
test -s "$work/tree/usr/share/icons/hicolor/256x256/apps/novagate.png"

echo "== install"
export DEBIAN_FRONTEND=noninteractive
# --reinstall: a package of the same version left by an earlier run is replaced, not kept.
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y --reinstall "$deb"
trap '"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 remove -y novagate >/dev/null || true; cleanup' EXIT

echo "== run"
answer="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/novagate --version)"
[ "$answer" = "novagate $version" ] || { echo "novagate --version said: $answer"; exit 1; }
/usr/bin/novagate-sim --help | grep -q -- "--nodes"

# A user with English chosen, started from an empty folder: every shipped file must come from
# /usr/share/novagate.
mkdir -p "$work/home/.config/novagate" "$work/cwd"
printf '[Form1]\nLanguage=ENU\n' >"$work/home/.config/novagate/config.cfg"
expected=("Language file: /usr/share/novagate/lang_en.ini"
          "Language file: /usr/share/novagate/lang_en_2.ini")
if compgen -G "$root/pictures/*.bmp" >/dev/null; then
    expected+=("Pictures: A.bmp B.bmp C.bmp from /usr/share/novagate")
fi
(cd "$work/cwd" && exec env -u XDG_CONFIG_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES="novagate.log.info=true" /usr/bin/novagate >"$work/log" 2>&1) &
pid=$!
found=0
for _ in $(seq 1 60); do
    found=1
    for line in "${expected[@]}"; do
        grep -qF "$line" "$work/log" || found=0
    done
    [ "$found" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
if [ "$found" != 1 ]; then
    echo "the installed program did not log every expected line:"
    printf '  %s\n' "${expected[@]}"
    echo "its log:"
    cat "$work/log"
    exit 1
fi
grep -q "Settings are kept in $work/home/.config/novagate/config.cfg" "$work/log"

echo "== remove"
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=300 remove -y novagate
trap cleanup EXIT
[ ! -e /usr/bin/novagate ] || { echo "/usr/bin/novagate is still there"; exit 1; }
echo "package check passed: $deb"
