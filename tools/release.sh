#!/usr/bin/env bash
# Builds the two release archives (.tar.gz where zip is not installed):
#
# dist/p9v-gauges-VERSION.zip, for pilots, laid out like the simulator's own folder so a pilot
# can copy it across:
#   Gauges/*.gau       the modules, from the Windows build (the preset "windows")
#   Aircraft/...       sample aircraft panels, when the repository has a panels/ folder
#   README.TXT         the pilots' read-me, rendered from docs/pilots.md by tools/readme_txt.sh
#   LICENSE.TXT        the licence
#   SHA256SUMS         the SHA-256 checksum of every other file
#
# dist/p9v-tools-VERSION.zip, for panel designers on Windows:
#   panelhost.exe      the panel host, statically linked (Windows 7 or later)
#   Open panel.bat     serves the panel of the aircraft folder dropped on it
#   README.TXT         rendered from docs/tools.md
#   LICENSE.TXT, SHA256SUMS
#
# Text files have CRLF line endings for Notepad. VERSION is the project's version in
# CMakeLists.txt. Each archive is the same, byte for byte, for the same commit: every file
# and the programs' time stamps take the time SOURCE_DATE_EPOCH names (default: the last
# commit's), files go in a fixed order with fixed permissions.
#   tools/release.sh [OUTPUT_DIR]        (default dist)
# Environment: WINDOWS_TREE, the Windows build tree to build in (default build-win).
# Uses cmake, ninja, the MinGW cross compiler, git, awk, sha256sum and zip (or tar).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-$root/dist}
tree=${WINDOWS_TREE:-$root/build-win}
version=$(sed -nE 's/^project\([A-Za-z0-9_]+ VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no project version in CMakeLists.txt" >&2; exit 2; }
name=p9v-gauges-$version
tools=p9v-tools-$version

# One time for the modules' headers and the archive's files; CMake reads the same variable.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 946684800)}
export SOURCE_DATE_EPOCH

# Configured every time, so the modules are relinked when the time stamp changed.
cmake --preset windows -B "$tree" > /dev/null
mapfile -t modules < "$tree/modules.txt"
cmake --build "$tree" -j "${P9V_JOBS:-2}" --target "${modules[@]}" panelhost
gauges=$(sed -n 's/^P9V_DIST_DIR:PATH=//p' "$tree/CMakeCache.txt")
[ -n "$gauges" ] || { echo "no P9V_DIST_DIR in $tree/CMakeCache.txt" >&2; exit 2; }

crlf() { sed 's/\r$//; s/$/\r/' "$1"; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/Gauges" "$out"
for m in "${modules[@]}"; do cp "$gauges/$m.gau" "$stage/Gauges/"; done
tools/readme_txt.sh docs/pilots.md "$version" > "$stage/README.TXT"
crlf LICENSE > "$stage/LICENSE.TXT"
# Sample panels: panels/AIRCRAFT/... holds an aircraft folder as the simulator's Aircraft
# folder has it (panel/panel.cfg and the rest); it goes to Aircraft/AIRCRAFT/ in the archive.
if [ -d panels ]; then
    mkdir -p "$stage/Aircraft"
    cp -R panels/. "$stage/Aircraft/"
    find "$stage/Aircraft" -type f \( -iname '*.cfg' -o -iname '*.txt' -o -iname '*.ini' \) -print0 |
        while IFS= read -r -d '' f; do crlf "$f" > "$f.crlf" && mv "$f.crlf" "$f"; done
fi
# pack FOLDER ARCHIVE_NAME: the folder's files in a fixed order, with the fixed time; prints
# the archive's path.
pack() {
    local folder=$1 archive
    (cd "$folder" && find . -type f ! -path ./SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs -d '\n' sha256sum |
        sed 's/$/\r/' > SHA256SUMS)
    find "$folder" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
    find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    if command -v zip > /dev/null; then
        archive=$out/$2.zip
        rm -f "$archive"
        (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -X -q -D "$archive" -@)
    else
        archive=$out/$2.tar.gz
        (cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort |
            tar --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - -T - | gzip -n > "$archive")
    fi
    echo "$archive"
}

pack "$stage" "$name"
tr -d '\r' < "$stage/SHA256SUMS"

# The tools package.
kit=$stage/tools
mkdir -p "$kit"
cp "$tree/bin/panelhost.exe" "$kit/"
tools/readme_txt.sh docs/tools.md "$version" > "$kit/README.TXT"
crlf LICENSE > "$kit/LICENSE.TXT"
crlf "tools/windows/Open panel.bat" > "$kit/Open panel.bat"
pack "$kit" "$tools"
tr -d '\r' < "$kit/SHA256SUMS"
