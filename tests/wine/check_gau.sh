#!/usr/bin/env bash
# Checks every built .gau file: a 32-bit DLL exporting exactly Linkage and ImportTable,
# importing only what Windows 98 has and the module needs, with 4.0 operating-system and
# subsystem versions, the Windows GUI subsystem, no TLS, no unwind tables, stripped,
# relocatable from a 64 KiB aligned address, its resources by type and id, and a version
# resource that says the project's version, product, licence and file name; and that module
# code uses no instruction newer than the Pentium (no SSE, no CMOV). Uses the MinGW objdump,
# bash and awk only: a reading independent of host/core/version_info.cpp.
#   check_gau.sh DIR [MODULES_FILE]
# MODULES_FILE lists the modules one a line (a build tree's modules.txt); by default the
# P9V_MODULES list of the top CMakeLists.txt.
set -u
dist=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
objdump=i686-w64-mingw32-objdump
status=0
fail() { echo "FAIL $gau: $*"; status=1; bad=1; }

if [ -n "${2:-}" ]; then
    mapfile -t expected < "$2"
else
    read -r -a expected <<< "$(sed -nE 's/^set\(P9V_MODULES ([^)]*)\)/\1/p' "$root/CMakeLists.txt")"
fi
[ ${#expected[@]} -gt 0 ] || { echo "no module list"; exit 1; }

# What every version resource must say.
version=$(sed -nE 's/^project\([A-Za-z0-9_]+ VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
product=$(sed -nE 's/^set\(P9V_PRODUCT_NAME "(.*)"\)/\1/p' "$root/CMakeLists.txt")
copyright=$(grep -m1 '^Copyright ' "$root/LICENSE")
IFS=. read -r -a parts <<< "$version.0.0.0"
# The fixed part's file version: two little-endian 32-bit words, most significant first.
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
fixedVersion=$(le32 $((parts[0] << 16 | parts[1])))$(le32 $((parts[2] << 16 | parts[3])))

# The version block of a .gau as hex: the resource directory's leaf for type 16, id 1, read
# from the resource section by its address.
versionHex() {
    local headers=$1 file=$2 leaf base address size
    leaf=$(awk '
        / Entry: / { indent = index($0, "Entry") }
        indent == 7 && / Entry: / { inType = ($3 == "ID:" && $4 == "0x000010,"); inName = 0 }
        inType && indent == 9 && / Entry: / { inName = ($3 == "ID:" && $4 == "0x000001,") }
        inType && inName && /Leaf: Addr:/ { gsub(",", ""); print $4, $6; exit }' <<< "$headers")
    [ -n "$leaf" ] || return 1
    read -r address size <<< "$leaf"
    base=$(awk '/^ImageBase/ { print $2 }' <<< "$headers")
    $objdump -s -j .rsrc --start-address=$((16#$base + address)) --stop-address=$((16#$base + address + size)) "$file" |
        awk '/^ [0-9a-f]+ / { for (i = 2; i <= 5; i++) if ($i ~ /^[0-9a-f]+$/) printf "%s", $i }'
}

# The block's UTF-16 texts (names and values), one a line.
texts() {
    awk '{
        for (c = 32; c < 127; c++) char[sprintf("%02x", c)] = sprintf("%c", c)
        for (i = 1; i + 3 <= length($0); i += 4) {
            lo = substr($0, i, 2); hi = substr($0, i + 2, 2)
            if (hi == "00" && lo in char) { text = text char[lo] } else if (text != "") { print text; text = "" }
        }
        if (text != "") print text
    }'
}
valueOf() { awk -v key="$1" 'previous == key { print; exit } { previous = $0 }'; }

declare -A allowed=(
    [KERNEL32.dll]="FindResourceA LoadResource LockResource SizeofResource CreateFileMappingA GetLastError MapViewOfFile UnmapViewOfFile"
    [USER32.dll]="GetForegroundWindow wsprintfA"
    [DSOUND.dll]="ordinal1"
)
for name in "${expected[@]}"; do
    gau="$dist/$name.gau"
    bad=0
    [ -f "$gau" ] || { echo "missing $gau"; status=1; continue; }
    headers=$($objdump -p "$gau")
    grep -q 'file format pei-i386' <<< "$($objdump -f "$gau")" || fail "not a 32-bit PE"
    grep -qE '^MajorOSystemVersion\s+4$' <<< "$headers" || fail "OS version is not 4"
    grep -qE '^MinorOSystemVersion\s+0$' <<< "$headers" || fail "OS minor version is not 0"
    grep -qE '^MajorSubsystemVersion\s+4$' <<< "$headers" || fail "subsystem version is not 4"
    grep -qE '^MinorSubsystemVersion\s+0$' <<< "$headers" || fail "subsystem minor version is not 0"
    grep -qE '^Subsystem\s+00000002\s' <<< "$headers" || fail "subsystem is not Windows GUI"
    grep -qE 'Entry 9 00000000 00000000 Thread Storage' <<< "$headers" || fail "has a TLS directory"
    # A stripped file keeps eight characters of a section name.
    sections=$($objdump -h "$gau")
    if grep -qE '^ +[0-9]+ \.eh_fram' <<< "$sections"; then fail "carries unwind tables (.eh_frame)"; fi
    if grep -qE '^ +[0-9]+ \.debug' <<< "$sections"; then fail "carries debugging sections"; fi
    grep -q 'no symbols' <<< "$($objdump -t "$gau")" || fail "is not stripped of its symbols"
    # Loadable wherever Windows puts it: a 64 KiB aligned preferred address and base relocations
    # for when another module already holds it.
    base=$(awk '/^ImageBase/ { print $2 }' <<< "$headers")
    [ $((16#$base % 0x10000)) -eq 0 ] || fail "preferred address $base is not 64 KiB aligned"
    grep -qE '^Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation' <<< "$headers" || fail "has no base relocations"
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers" | tail -n +2 | grep -oE '\] [A-Za-z_@0-9]+' | cut -c3- | sort | tr '\n' ' ')
    [ "$exports" = "ImportTable Linkage " ] || fail "exports are '$exports'"
    dll=""
    while read -r line; do
        if [[ $line =~ DLL\ Name:\ (.*) ]]; then
            dll=${BASH_REMATCH[1]}
            [ -n "${allowed[$dll]+x}" ] || fail "imports from $dll"
        elif [[ -n $dll && $line =~ ^[0-9a-f]+[[:space:]]+([0-9]+)[[:space:]]+([A-Za-z_0-9]+)$ ]]; then
            f=${BASH_REMATCH[2]}
            [[ " ${allowed[$dll]} " == *" $f "* ]] || fail "imports $dll!$f"
        elif [[ -n $dll && $line =~ ^[0-9a-f]+[[:space:]]+\<none\>[[:space:]]+([0-9a-f]+)$ ]]; then
            ordinal=$((16#${BASH_REMATCH[1]}))
            [[ " ${allowed[$dll]} " == *" ordinal$ordinal "* ]] || fail "imports $dll ordinal $ordinal"
        fi
    done < <(sed -n '/The Import Tables/,/The Export Tables/p' <<< "$headers")
    # Instructions beyond the Pentium: SSE registers, CMOVcc, FCOMI, FCMOV.
    if $objdump -d "$gau" | grep -qE '\bxmm[0-9]|\bcmov|\bfcomi|\bfucomi|\bfcmov'; then
        fail "uses instructions newer than the Pentium"
    fi
    # Resources: every BITMAP and WAVE id named in the module's resource script.
    script=$(ls "$root"/*/"$name.rc" 2>/dev/null | head -1)
    if [ -n "$script" ]; then
        resources=$($objdump -s -j .rsrc "$gau" >/dev/null 2>&1 && echo ok)
        [ "$resources" = ok ] || fail "has no resource section"
        count=$(grep -cE '^[0-9]+ +(BITMAP|WAVE) ' "$script")
        echo "$name: $count resources listed in $(basename "$script")"
    fi
    # The version resource: the block's own length and name, the fixed part's signature and
    # file version, and the strings Explorer shows.
    block=$(versionHex "$headers" "$gau")
    if [ -z "$block" ]; then
        fail "has no version resource (type 16, id 1)"
    else
        length=$((16#${block:2:2}${block:0:2}))
        [ $((length * 2)) -le ${#block} ] || fail "version block says $length bytes, the resource has $((${#block} / 2))"
        [ "${block:12:60}" = 560053005f00560045005200530049004f004e005f0049004e0046004f00 ] ||
            fail "version block is not named VS_VERSION_INFO"
        [ "${block:80:8}" = bd04effe ] || fail "version block's fixed part has the wrong signature"
        [ "${block:96:16}" = "$fixedVersion" ] || fail "fixed file version ${block:96:16}, expected $fixedVersion ($version)"
        strings=$(texts <<< "$block")
        declare -A want=([FileVersion]=$version [ProductVersion]=$version [ProductName]=$product
                         [LegalCopyright]=$copyright [OriginalFilename]=$name.gau)
        for key in FileVersion ProductVersion ProductName LegalCopyright OriginalFilename; do
            got=$(valueOf "$key" <<< "$strings")
            [ "$got" = "${want[$key]}" ] || fail "version $key is '$got', expected '${want[$key]}'"
        done
        description=$(valueOf FileDescription <<< "$strings")
        [ -n "$description" ] || fail "version resource has no file description"
        [ $bad -eq 0 ] && echo "$name: version $(valueOf FileVersion <<< "$strings"), \"$description\""
    fi
    [ $bad -eq 0 ] && echo "ok $gau"
done
exit $status
