#!/usr/bin/env bash
# Installs what is missing, builds and starts the tool. With --no-sim the tool starts
# alone; otherwise a simulator of a few nodes runs beside it on loopback until it exits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
sim_pid=""
if [ "${1:-}" != "--no-sim" ] && [ -x "$root/build/tools/novagate-sim" ]; then
    "$root/build/tools/novagate-sim" --nodes 3 --rdm 4 --serial &
    sim_pid=$!
    trap 'kill "$sim_pid" 2>/dev/null || true' EXIT
fi
"$root/build/novagate"
