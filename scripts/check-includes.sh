#!/usr/bin/env bash
# Checks that includes between the folders of src/ run one way, down this order (a folder may
# include its own headers and those of folders below it, never above or beside it):
#
#   ui, files  <  net  <  artnet  <  dmx  <  rdm  <  firmware  <  serial  <  app
#
# so there is no include cycle between folders, and a page never reaches into the window.
# The simulator (tools/) includes nothing of src/: it decodes what it receives on its own.
# Prints every include that breaks the order and exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=([ui]=0 [files]=0 [net]=1 [artnet]=2 [dmx]=3 [rdm]=4 [firmware]=5 [serial]=6
                 [app]=7)
broken=0

for dir in src/*/; do
    folder=$(basename "$dir")
    if [ -z "${rank[$folder]+set}" ]; then
        echo "src/$folder: not in the folder order of $0; add it there"
        broken=1
        continue
    fi
    while IFS=: read -r file line target; do
        to=${target%%/*}
        [ "$to" = "$folder" ] && continue
        if [ -z "${rank[$to]+set}" ]; then
            continue # a Qt or system header written with quotes
        fi
        if [ "${rank[$to]}" -ge "${rank[$folder]}" ]; then
            echo "$file:$line: $folder includes $target, which is not below it"
            broken=1
        fi
    done < <(grep -Hno '^#include "[^"]*"' "$dir"*.h "$dir"*.cpp 2>/dev/null |
             sed -E 's/:#include "([^"]*)"$/:\1/')
done

while IFS=: read -r file line target; do
    echo "$file:$line: the simulator includes $target from src/"
    broken=1
done < <(grep -rHno '^#include "\(ui\|files\|net\|artnet\|dmx\|rdm\|firmware\|serial\|app\)/[^"]*"' \
             tools 2>/dev/null | sed -E 's/:#include "([^"]*)"$/:\1/')

if [ "$broken" -ne 0 ]; then
    echo "check-includes: includes between folders must run down the order above"
    exit 1
fi
echo "check-includes: every include between folders runs down the order"
