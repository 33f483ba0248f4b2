#!/usr/bin/env bash
# An aircraft's panel as a pilot has it: an aircraft folder whose panel names one of our
# gauges by its module file alone and one gauge the host does not have, the real .gau in a
# Gauges folder under another case. The Windows host under Wine, given that Gauges folder,
# must find the .gau and give the same lint (warnings, windows, gauges) and the same window
# picture as the native host with its own twins.
#   panel_under_wine.sh NATIVE_HOST WINE_HOST DIST NATIVE_MODULES OUT
set -u
native=$1 winehost=$2 dist=$3 modules=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$winehost" ]; then
    echo "missing $winehost: build the Windows tree first (./build.sh build)" >&2
    exit 1
fi
. "$here/wine_env.sh"
wine_env "$out/wine-state"
rm -rf "$out/Aircraft" "$out/Gauges"
mkdir -p "$out/Aircraft/Twin/Panel" "$out/Gauges"
cp "$dist/cowl_flaps.gau" "$out/Gauges/COWL_FLAPS.GAU"
printf '[Window Titles]\r\nWindow00=Main\r\n\r\n[Window00]\r\nsize_mm=640,240\r\nbackground_color=30,40,50\r\n' \
    > "$out/Aircraft/Twin/Panel/panel.cfg"
printf 'gauge00=Stock\\Radio!Nav, 10, 10, 200, 100\r\ngauge01=cowl_flaps, 300, 20, 300\r\n' \
    >> "$out/Aircraft/Twin/Panel/panel.cfg"
cd "$out" || exit 1
"$native" lint Aircraft/Twin --modules "$modules" > native.txt 2>&1
nstatus=$?
"$native" render --panel Aircraft/Twin --modules "$modules" -o native.png > /dev/null 2>&1
wine_run wine.out - timeout 300 wine "$winehost" lint Aircraft/Twin --gauges Gauges
wstatus=$?
wine_run /dev/null wine-render.log timeout 300 wine "$winehost" render --panel Aircraft/Twin --gauges Gauges -o wine.png
# Windows joins the folders it found with backslashes, and finds them without regard to case
# as they are asked for: the paths compare alike as such.
tr '\\' '/' < wine.out > wine.txt
tr '\\' '/' < native.txt > native.same
cat native.txt
status=0
if [ "$nstatus" -ne 1 ] || [ "$wstatus" -ne 1 ]; then
    echo "expected lint to exit 1 (one warning) on both hosts, got native $nstatus, Windows $wstatus"
    status=1
fi
grep -q 'gauge01 cowl_flaps at 300,20 size 300x117$' native.txt || { echo "the plate does not run natively"; status=1; }
diff -i -u native.same wine.txt || { echo "the Windows host reads the panel otherwise"; status=1; }
cmp -s native.png wine.png || { echo "the window pictures differ"; status=1; }
exit $status
