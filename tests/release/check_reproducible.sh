#!/usr/bin/env bash
# Two clean builds of one commit give the same bytes: configures two fresh Windows trees in
# different folders (the preset "windows", each with its own .gau folder), builds the
# release archives from each with tools/release.sh, and compares every .gau, panelhost.exe and
# the archives.
# Also checks that the time stamp in the .gau headers is SOURCE_DATE_EPOCH's (the last
# commit's time when it is not set), and prints how long each build took.
#   check_reproducible.sh WORK_DIR
# Uses cmake, ninja, the MinGW cross compiler and objdump, git, cmp.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
status=0
fail() { echo "FAIL: $*"; status=1; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}

rm -rf "$work" && mkdir -p "$work"
for build in one two; do
    tree=$work/$build/tree
    start=$(date +%s)
    cmake --preset windows -S "$root" -B "$tree" -DP9V_DIST_DIR="$work/$build/gauges" > "$work/$build.log" 2>&1 &&
        WINDOWS_TREE=$tree "$root/tools/release.sh" "$work/$build/out" >> "$work/$build.log" 2>&1 ||
        { cat "$work/$build.log"; echo "FAIL: build $build"; exit 1; }
    echo "build $build: $(($(date +%s) - start)) s, archives $(stat -c %s "$work/$build"/out/* | tr '\n' ' ')bytes"
done

mapfile -t modules < "$work/one/tree/modules.txt"
for m in "${modules[@]}"; do
    if cmp -s "$work/one/gauges/$m.gau" "$work/two/gauges/$m.gau"; then
        echo "ok $m.gau: the same bytes"
    else
        fail "$m.gau differs between the two builds: $(cmp "$work/one/gauges/$m.gau" "$work/two/gauges/$m.gau" | head -1)"
    fi
    stamp=$(i686-w64-mingw32-objdump -p "$work/one/gauges/$m.gau" | awk '/^Time\/Date stamp/ { print $NF }')
    [ "$((16#$stamp))" = "$epoch" ] || fail "$m.gau export stamp $((16#$stamp)), expected $epoch"
done
cmp -s "$work/one/tree/bin/panelhost.exe" "$work/two/tree/bin/panelhost.exe" && echo "ok panelhost.exe: the same bytes" ||
    fail "panelhost.exe differs between the two builds"
for a in "$work"/one/out/*; do
    b=$work/two/out/$(basename "$a")
    cmp -s "$a" "$b" && echo "ok $(basename "$a"): the same bytes" || fail "the two $(basename "$a") differ"
done
exit $status
