#!/usr/bin/env bash
# Makes a new gauge module that builds, renders, is served, watched, released and tested with
# no other edit: its folder (NAME/: a content file with a dial and a needle, its header, its
# resource script and CMakeLists.txt), its artwork generator (tools/art/gen_NAME.cpp, run
# once to draw its bitmaps into resources/NAME/), a scenario (tests/scenarios/NAME.scn), a
# section in the pilots' read-me (docs/pilots.md) and its name in P9V_MODULES, the one list
# every other place reads. Then it builds both trees and records the soak run's checksum for
# the new list of modules (tests/soak/expected.txt).
#   tools/new_gauge.sh NAME      NAME: lower case letters, digits and _, starting with a letter
# To remove the gauge again: delete its folder, tools/art/gen_NAME.cpp, resources/NAME/,
# tests/scenarios/NAME.scn and its read-me section, and take NAME out of P9V_MODULES.
# Uses bash, sed and the project's build (./build.sh build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
name=${1:-}
if ! [[ $name =~ ^[a-z][a-z0-9_]*$ ]]; then
    echo "usage: tools/new_gauge.sh NAME   (lower case letters, digits and _, starting with a letter)" >&2
    exit 2
fi
if grep -qE "^set\(P9V_MODULES .*\b$name\b" CMakeLists.txt || [ -e "$name" ]; then
    echo "new_gauge: $name exists already (a folder or a module of P9V_MODULES)" >&2
    exit 2
fi
templates=tools/new_gauge
fill() { sed -e "s/@NAME@/$name/g" -e "s/@GAUGE@/$name/g" "$templates/$1" > "$2"; echo "  $2"; }

echo "new_gauge: making $name"
mkdir -p "$name" "resources/$name"
fill gauge.cpp.in "$name/$name.cpp"
fill gauge.h.in "$name/$name.h"
fill gauge.rc.in "$name/$name.rc"
fill CMakeLists.txt.in "$name/CMakeLists.txt"
fill gen.cpp.in "tools/art/gen_$name.cpp"
fill scenario.scn.in "tests/scenarios/$name.scn"
# The pilots' read-me gives every gauge's file, name and size; its section goes before the
# installing steps.
section=$(sed -e "s/@NAME@/$name/g" "$templates/pilots.md.in")
awk -v section="$section" '/^## Installing/ && !done { print section; print ""; done = 1 } { print }' docs/pilots.md \
    > docs/pilots.md.new && mv docs/pilots.md.new docs/pilots.md
echo "  docs/pilots.md (a section for $name.gau)"
sed -i -E "s/^set\(P9V_MODULES (.*)\)$/set(P9V_MODULES \1 $name)/" CMakeLists.txt
echo "  CMakeLists.txt (P9V_MODULES)"

# Its bitmaps, drawn once; they are committed like every gauge's.
[ -f build/build.ninja ] || cmake --preset native > /dev/null
cmake --build build --target "gen_$name"
"build/bin/gen_$name" resources
echo "  resources/$name/"

./build.sh build
# The soak run covers every module: the new list of modules gets its own checksum.
checksum=$(build/bin/panelhost soak 1 100000 | sed -n 's/^checksum //p')
modules=$(paste -sd, build/modules.txt)
echo "1 100000 $checksum $modules" >> tests/soak/expected.txt
echo "  tests/soak/expected.txt (the soak checksum for $modules)"
echo "new_gauge: $name builds; see it with: build/bin/panelhost render $name -o $name.png  or  tools/watch.sh $name"
echo "new_gauge: test it with ./build.sh check; commit the new files with git add $name tools/art/gen_$name.cpp \\"
echo "           resources/$name tests/scenarios/$name.scn and the changed CMakeLists.txt, docs/pilots.md, tests/soak/expected.txt"
