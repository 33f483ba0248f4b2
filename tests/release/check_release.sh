#!/usr/bin/env bash
# The release archive as a pilot gets it: built twice (the same bytes both times), unpacked,
# its layout, checksums, read-me and licence checked, the Windows checks (tests/wine/
# check_gau.sh) and the version reader run on the .gau files as they are in the archive, and
# every .gau loaded under Wine by the Windows panel host, which must read the gauge's name
# and default size from it. Then the tools archive as a designer gets it: its layout,
# checksums, read-me, licence and batch file, panelhost.exe needing no library beside
# Windows' own, carrying its version information, and running under Wine.
# Uses bash, unzip or tar, sha256sum, awk, the MinGW objdump, Wine.
#   check_release.sh WINDOWS_TREE WORK_DIR VERSION_TEST
# VERSION_TEST is the native build's test_version_info program.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$1 work=$2 versionTest=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$work" && mkdir -p "$work/a" "$work/b" "$work/unpacked"
WINDOWS_TREE=$tree "$root/tools/release.sh" "$work/a" > "$work/a.txt" || { cat "$work/a.txt"; echo "release.sh failed"; exit 1; }
WINDOWS_TREE=$tree "$root/tools/release.sh" "$work/b" > "$work/b.txt"
archive=$(grep -E '/p9v-gauges-[^/]*\.(zip|tar\.gz)$' "$work/a.txt")
again=$(grep -E '/p9v-gauges-[^/]*\.(zip|tar\.gz)$' "$work/b.txt")
toolsArchive=$(grep -E '/p9v-tools-[^/]*\.(zip|tar\.gz)$' "$work/a.txt")
toolsAgain=$(grep -E '/p9v-tools-[^/]*\.(zip|tar\.gz)$' "$work/b.txt")
cmp -s "$archive" "$again" || fail "two runs of release.sh give different archives"
cmp -s "$toolsArchive" "$toolsAgain" || fail "two runs of release.sh give different tools archives"
[[ $(basename "$archive") =~ ^p9v-gauges-[0-9.]+\.(zip|tar\.gz)$ ]] || fail "archive is named $(basename "$archive")"
echo "archive: $(basename "$archive"), $(stat -c %s "$archive") bytes"

dir=$work/unpacked
case $archive in
    *.zip) unzip -q "$archive" -d "$dir" ;;
    *) tar -xzf "$archive" -C "$dir" ;;
esac

# Layout: the simulator's folders, nothing else.
mapfile -t modules < "$tree/modules.txt"
wanted=$( {
    printf 'LICENSE.TXT\nREADME.TXT\nSHA256SUMS\n'
    printf 'Gauges/%s.gau\n' "${modules[@]}"
    [ -d "$root/panels" ] && (cd "$root/panels" && find . -type f | sed 's|^\./|Aircraft/|')
} | LC_ALL=C sort)
listed=$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$wanted" ] || fail "archive holds:"$'\n'"$listed"$'\n'"expected:"$'\n'"$wanted"

# Checksums: every other file, each once, all matching.
(cd "$dir" && sha256sum --quiet -c SHA256SUMS) || fail "checksums do not match"
summed=$(tr -d '\r' < "$dir/SHA256SUMS" | awk '{ print $2 }' | LC_ALL=C sort)
[ "$summed" = "$(grep -vx SHA256SUMS <<< "$wanted")" ] || fail "SHA256SUMS does not list every other file once"

# Text files for Notepad: CRLF on every line, ASCII only; the read-me within 78 columns,
# without Markdown, rendered from docs/pilots.md and naming every gauge.
for text in README.TXT LICENSE.TXT SHA256SUMS; do
    lines=$(wc -l < "$dir/$text")
    crlf=$(grep -c $'\r$' "$dir/$text")
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$text: $((lines - crlf)) of $lines lines do not end in CRLF"
    [ "$(tail -c 2 "$dir/$text" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$text does not end in CRLF"
    if LC_ALL=C grep -qn $'[^\t\r -~]' "$dir/$text"; then
        fail "$text has characters outside ASCII: $(LC_ALL=C grep -n $'[^\t\r -~]' "$dir/$text" | head -3)"
    fi
done
readme=$(tr -d '\r' < "$dir/README.TXT")
wide=$(awk 'length($0) > 78 { printf "%d (%d columns) ", NR, length($0) }' <<< "$readme")
[ -z "$wide" ] || fail "README.TXT lines wider than 78 columns: $wide"
markup=$(grep -nE '^#|^ *\||```|`|\*\*|\]\(|^ *<' <<< "$readme" | head -5)
[ -z "$markup" ] || fail "README.TXT carries Markdown: $markup"
version=$(sed -nE 's/^project\([A-Za-z0-9_]+ VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
cmp -s "$dir/README.TXT" <("$root/tools/readme_txt.sh" "$root/docs/pilots.md" "$version") ||
    fail "README.TXT is not docs/pilots.md as tools/readme_txt.sh renders it"
for word in "Version $version" Installing Uninstalling "When a gauge does not show" panel.cfg; do
    grep -qF "$word" <<< "$readme" || fail "README.TXT does not say '$word'"
done
cmp -s <(tr -d '\r' < "$dir/LICENSE.TXT") "$root/LICENSE" || fail "LICENSE.TXT is not the licence"
grep -q '^MIT License' "$dir/LICENSE.TXT" || fail "LICENSE.TXT is not the MIT licence"

# The Windows checks and the version reader on the files as shipped.
bash "$root/tests/wine/check_gau.sh" "$dir/Gauges" "$tree/modules.txt" || fail "check_gau.sh on the archive's Gauges"
P9V_GAU_DIR=$dir/Gauges "$versionTest" --gtest_filter='*GauCarriesTheSameBlock*' --gtest_brief=1 ||
    fail "the version reader and the archive's .gau files disagree"

winehost=$tree/bin/panelhost.exe
if [ ! -f "$winehost" ]; then
    fail "missing $winehost: build the Windows tree first"
    exit 1
fi
. "$root/tests/wine/wine_env.sh"
wine_env "$work/wine-state"
# Expected for each module: gauge name (the read-me must give it, and a panel.cfg line with
# it) and default size in millimetres.
declare -A gaugeName gaugeSize
while read -r module name size; do
    gaugeName[$module]=$name gaugeSize[$module]=$size
done <<'TABLE'
altimeter_pair QTX-K7M-Altimeter-Double-FS98-v1sfo 57
fo_overhead QTX-K7M-FO-Overhead-FS98-v1s 140
captain_overhead QTX-K7M-Captains-Overhead-FS98-v1s 140
engine_set QTX-K7M-Engine-Set-CFS-v1s 100
cowl_flaps QTX-K7M-Cowlflaps-v4s 40
TABLE
native=$(dirname "$versionTest")/panelhost
for module in "${modules[@]}"; do
    listed=1
    if [ -z "${gaugeName[$module]+x}" ]; then
        # A gauge this table does not list (a new one): the Windows build must read of it
        # what the native build reads.
        listed=0
        nativeLine=$("$native" info "$(dirname "$versionTest")/$module.so" 2>&1 | head -1)
        if ! [[ $nativeLine =~ ^gauge\ \"(.*)\"\ version\ [0-9]+,\ default\ size\ ([0-9]+)\ mm$ ]]; then
            fail "$module: the native build reads '$nativeLine'"
            continue
        fi
        gaugeName[$module]=${BASH_REMATCH[1]} gaugeSize[$module]=${BASH_REMATCH[2]}
    fi
    name=${gaugeName[$module]}
    wine_run "$work/info.txt" /dev/null wine "$winehost" info "$dir/Gauges/$module.gau"
    info=$(< "$work/info.txt")
    line=$(head -1 <<< "$info")
    expected="gauge \"$name\" version 610, default size ${gaugeSize[$module]} mm"
    if [ "$line" = "$expected" ]; then
        echo "ok $module: $line"
    else
        fail "$module under Wine: '$line', expected '$expected'"
    fi
    # What the host reads of the version resource, as Explorer's Properties would show it.
    versionLine=$(sed -n 2p <<< "$info")
    [[ $versionLine == "file $module.gau version $version: "*"; P9V twin-engine transport gauges $version; Copyright"* ]] ||
        fail "$module's version information under Wine: '$versionLine'"
    grep -qF "Gauge name: $name" <<< "$readme" || fail "README.TXT does not give $module's gauge name"
    # The sample panel's gauges each have their panel.cfg line in the read-me.
    [ $listed -eq 0 ] || grep -qE "^ +gauge[0-9]+=$module!$name," <<< "$readme" ||
        fail "README.TXT has no panel.cfg line for $module"
done

# The tools archive.
echo "tools archive: $(basename "$toolsArchive"), $(stat -c %s "$toolsArchive") bytes"
kit=$work/tools
mkdir -p "$kit"
case $toolsArchive in
    *.zip) unzip -q "$toolsArchive" -d "$kit" ;;
    *) tar -xzf "$toolsArchive" -C "$kit" ;;
esac
listed=$(cd "$kit" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$(printf 'LICENSE.TXT\nOpen panel.bat\nREADME.TXT\nSHA256SUMS\npanelhost.exe')" ] ||
    fail "the tools archive holds:"$'\n'"$listed"
(cd "$kit" && sha256sum --quiet -c SHA256SUMS) || fail "the tools archive's checksums do not match"
for text in README.TXT LICENSE.TXT SHA256SUMS "Open panel.bat"; do
    lines=$(wc -l < "$kit/$text")
    crlf=$(grep -c $'\r$' "$kit/$text")
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "tools $text: $((lines - crlf)) of $lines lines do not end in CRLF"
done
cmp -s "$kit/README.TXT" <("$root/tools/readme_txt.sh" "$root/docs/tools.md" "$version") ||
    fail "the tools README.TXT is not docs/tools.md as tools/readme_txt.sh renders it"
toolsReadme=$(tr -d '\r' < "$kit/README.TXT")
for word in "Version $version" "Windows 7 or later" "panelhost.exe\" serve --panel" "--gauges" "Open panel.bat" \
    panel.cfg.bak; do
    grep -qF -- "$word" <<< "$toolsReadme" || fail "the tools README.TXT does not say '$word'"
done
grep -qF 'panelhost.exe" serve --panel "%~1" --gauges' "$kit/Open panel.bat" || fail "Open panel.bat does not serve the folder dropped on it"
# Windows' own libraries only: no runtime DLL has to lie beside the program.
imports=$(i686-w64-mingw32-objdump -p "$kit/panelhost.exe" | awk '/DLL Name:/ { print toupper($3) }' | LC_ALL=C sort | tr '\n' ' ')
for dll in $imports; do
    case $dll in
        KERNEL32.DLL | MSVCRT.DLL | WS2_32.DLL | MSWSOCK.DLL | SHELL32.DLL) ;;
        *) fail "panelhost.exe needs $dll" ;;
    esac
done
echo "panelhost.exe imports: $imports"
stamp=$(i686-w64-mingw32-objdump -p "$kit/panelhost.exe" | awk '/^Time\/Date stamp/ { print $NF }')
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}
[ "$((16#$stamp))" = "$epoch" ] || fail "panelhost.exe's time stamp $((16#$stamp)), expected $epoch"
strings -el "$kit/panelhost.exe" | grep -qx "P9V panel host: gauges and aircraft panels, rendered, scripted and served live" ||
    fail "panelhost.exe carries no version information"
wine_run "$work/help.txt" - wine "$kit/panelhost.exe" --help || fail "panelhost.exe --help under Wine"
grep -q '^  serve ' "$work/help.txt" || fail "panelhost.exe under Wine has no serve command"
exit $status
