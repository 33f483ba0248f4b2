#!/usr/bin/env bash
# One entry point for a fresh Debian machine:
#   ./build.sh demo    installs what is missing, builds the five .gau files and the native
#                      tree, and renders the gauges and the sample panel into out/demo/
#   ./build.sh test    the same set-up and builds, then every test (native, Windows modules
#                      under Wine, sanitizers)
#   ./build.sh build   set-up and both builds only
#   ./build.sh check [PATTERN]
#                      a developer's loop: builds what changed in both trees (modules, host,
#                      tests), then runs ctest, every test or those matching PATTERN; with
#                      nothing changed it takes about as long as ctest itself
#   ./build.sh artwork redraws the committed bitmaps from tools/art, then rebuilds both trees,
#                      so every module embeds the new pictures
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
          libcairo2-dev fonts-liberation libwebsocketpp-dev libasio-dev libdeflate-dev nlohmann-json3-dev
          g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev wine wine32 clang libclang-rt-14-dev zip chromium nodejs $(command -v npm > /dev/null || echo npm))

setup() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -q i386; then $sudo dpkg --add-architecture i386; fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The trees are named in CMakePresets.json: native (build/) and windows (build-win/).
# A tree is configured once; after that its build runs CMake again by itself when a
# CMakeLists.txt or a globbed folder changed.
build() {
    [ -f build/build.ninja ] || cmake --preset native > /dev/null
    cmake --build build
    [ -f build-win/build.ninja ] || cmake --preset windows > /dev/null
    cmake --build build-win
}

demo() {
    mkdir -p out/demo
    local host=build/bin/panelhost
    for ft in 0 1000 4250 12500; do
        "$host" render altimeter_pair --set 74=$ft --set 76=29.92 --updates 100 -o out/demo/altimeter-$ft.png
    done
    "$host" render altimeter_pair --set 74=2500 --set 335=1 --set 75=1013.25 --updates 100 -o out/demo/altimeter-hpa.png
    local m
    while read -r m; do
        if [ -e "build/bin/$m.so" ]; then "$host" render "$m" --updates 100 -o "out/demo/$m.png"; fi
    done < build/modules.txt
    "$host" render engine_set --set 136=20000 --set 171=20000 --set 152=25000 --set 187=25000 \
        --set 148=25000 --set 183=25000 --set 144=8000 --set 179=8000 --set 147=9000 --set 182=9000 \
        --set 350=0.06 --updates 200 -o out/demo/engine_set-cruise.png 2>/dev/null || true
    # The sample aircraft panel's windows, at their size and the overhead at twice it.
    local panel=panels/p9v_twin/panel/panel.cfg
    "$host" render --panel "$panel" --window 0 --set 74=3250 --set 76=29.92 --set 136=16000 --set 171=16200 \
        --set 152=18000 --set 187=17500 --set 148=20000 --set 183=21000 --updates 200 -o out/demo/panel-main.png
    "$host" render --panel "$panel" --window 1 --updates 10 -o out/demo/panel-overhead.png
    "$host" render --panel "$panel" --window 1 --scale 2 --updates 10 -o out/demo/panel-overhead-x2.png
    echo "Pictures in out/demo/; .gau files in dist/"
    ls dist/
}

case "${1:-}" in
    demo) setup; build; demo ;;
    test) setup; build; ctest --test-dir build --output-on-failure -j2; tools/sanitize.sh; tools/fuzz.sh 60 ;;
    build) setup; build ;;
    check) setup; build; ctest --test-dir build --output-on-failure -j2 ${2:+-R "$2"} ;;
    artwork) setup; cmake --preset native > /dev/null; cmake --build build --target artwork; build ;;
    *) echo "usage: ./build.sh demo | test | build | check [PATTERN] | artwork" >&2; exit 2 ;;
esac
