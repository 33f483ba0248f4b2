#!/usr/bin/env bash
# Rebuild-and-reload loop for working on the gauges: starts `panelhost serve --watch` on the
# native build's modules, then polls the sources and rebuilds the modules whenever a file
# changed; the server swaps each rebuilt module in place, keeping the variables and the page.
# Every folder of the project is watched but the host's, the tests', the docs' and the build
# outputs, so a new gauge's folder is watched as it is made; an edit of an artwork generator
# (tools/art) redraws the artwork first. Each build's outcome goes to the page: a failed one
# shows with the compiler's first errors until a build succeeds. Uses the build tree's own
# ninja and find -newer (no file-watching service needed).
#   tools/watch.sh [serve arguments...]        e.g. tools/watch.sh cowl_flaps --port 8081
# Environment: BUILD (default build, the preset "native", configured when missing), POLL
# seconds between looks (default 1).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
poll=${POLL:-1}
# What a gauge is built from: every folder but those of the host, the tests, the docs, the
# benchmarks, the sample panel and the build outputs; and the top CMakeLists.txt.
sources=(CMakeLists.txt)
for d in */; do
    d=${d%/}
    case "$d" in host|tests|docs|bench|panels|out|dist|build|build-*|node_modules) continue ;; esac
    sources+=("$d")
done

if [ ! -f "$build/build.ninja" ]; then
    if [ -z "${BUILD:-}" ]; then
        echo "watch: configuring the native tree (cmake --preset native)"
        cmake --preset native > /dev/null || exit 2
    else
        echo "watch: no native build in $build; configure it with: cmake --preset native -B $build" >&2
        exit 2
    fi
fi

# The gauge modules this build tree has (its modules.txt, written when it is configured).
modules=()
[ -f "$build/modules.txt" ] && mapfile -t modules < "$build/modules.txt"
if [ ${#modules[@]} -eq 0 ]; then
    echo "watch: $build has no gauge module targets" >&2
    exit 2
fi

echo "watch: building ${modules[*]} and panelhost"
ninja -C "$build" -j2 "${modules[@]}" panelhost || exit 1

stamp=$(mktemp)
status=$stamp.status  # the page's word on the latest build (see panelhost serve --build-status)
echo ok > "$status"
"$build/bin/panelhost" serve --watch --build-status "$status" "$@" &
server=$!
touch "$stamp.built"
trap 'kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; rm -f "$stamp" "$stamp.log" "$stamp.built" "$status"' EXIT
trap 'exit 0' INT TERM

while kill -0 "$server" 2> /dev/null; do
    sleep "$poll"
    changed=$(find "${sources[@]}" -type f -newer "$stamp" -print -quit 2> /dev/null)
    [ -z "$changed" ] && continue
    touch "$stamp"  # before building: a file saved during the build is seen next time
    echo "watch: $changed changed, rebuilding"
    targets=("${modules[@]}")
    # An artwork generator changed: the bitmaps are drawn again before the modules embed them.
    [ -n "$(find tools/art -type f -newer "$stamp.built" -print -quit 2> /dev/null)" ] && targets=(artwork)
    # LC_ALL=C: the compiler quotes in ASCII, as the page shows its lines.
    if LC_ALL=C ninja -C "$build" -j2 "${targets[@]}" > "$stamp.log" 2>&1 &&
        LC_ALL=C ninja -C "$build" -j2 "${modules[@]}" >> "$stamp.log" 2>&1; then
        grep -q 'Linking' "$stamp.log" && echo "watch: rebuilt; the page shows the new build in a moment"
        echo ok > "$status.new"
    else
        tail -n 30 "$stamp.log"
        echo "watch: the build failed; the panel keeps the modules it has"
        # The modules whose objects failed (ninja names them by their CMake folders), then the
        # compiler's first error lines, for the page.
        {
            echo failed
            echo "modules: $(grep -oE 'CMakeFiles/[A-Za-z0-9_]+\.dir' "$stamp.log" | sed -E 's|CMakeFiles/(.*)\.dir|\1|' |
                while read -r t; do for m in "${modules[@]}"; do [ "$m" = "$t" ] && echo "$m"; done; done | sort -u | tr '\n' ' ')"
            grep -E -A3 'error|Error' "$stamp.log" | head -n 20
        } > "$status.new"
    fi
    mv "$status.new" "$status"
    touch "$stamp.built"
    rm -f "$stamp.log"
done
