#!/usr/bin/env bash
# Refuses to let the Windows checks run on a Windows build older than its sources: after an
# edit, dist/*.gau and panelhost.exe would otherwise be tested as they were, and a difference
# from the native transcripts would say nothing true. Asks the tree's own ninja what it would
# build (a dry run of the tree's build file without its regeneration step, which a dry run
# cannot get past), and names the files and the command that refreshes them.
#   fresh_build.sh WINDOWS_TREE
# Uses bash, awk and ninja.
set -uo pipefail
tree=$1
if [ ! -f "$tree/build.ninja" ]; then
    echo "no Windows build in $tree: make it with ./build.sh build (or cmake --preset windows && cmake --build build-win)" >&2
    exit 1
fi
manifest=$tree/CMakeFiles/fresh-check.ninja
awk '/^build build\.ninja|^build .*cmake\.verify_globs|^build .*VerifyGlobs\.cmake_force/ { skip = 1 }
     skip && /^$/ { skip = 0; next }
     !skip' "$tree/build.ninja" > "$manifest"
plan=$(ninja -C "$tree" -f CMakeFiles/fresh-check.ninja -n 2>&1)
status=$?
rm -f "$manifest"
if [ $status -ne 0 ]; then
    echo "cannot tell whether $tree is up to date:" >&2
    echo "$plan" >&2
    exit 1
fi
if grep -q "no work to do" <<<"$plan"; then
    exit 0
fi
root=$(cd "$tree/.." && pwd)
treeName=$(cd "$tree" && pwd)
stale=$(grep -E "Linking" <<<"$plan" | sed -E 's/.* //' | sed -E "s|^([^/])|$treeName/\\1|" | sed "s|^$root/||")
echo "the Windows build is older than its sources; these would be built again:" >&2
if [ -n "$stale" ]; then echo "$stale" | sed 's/^/  /' >&2; else grep -E '^\[' <<<"$plan" | head -5 | sed 's/^/  /' >&2; fi
echo "refresh it with: cmake --build $tree   (or ./build.sh check, which builds both trees and runs the tests)" >&2
exit 1
