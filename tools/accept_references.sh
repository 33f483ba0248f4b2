#!/usr/bin/env bash
# Accepts the pictures the gauges and panel windows draw now as the visual references: runs
# every scenario with a compare step (tests/visual/*.scn and any other) on the native build
# with P9V_UPDATE_REFERENCES=1, which writes a reference only where the picture changed, and
# says which reference files changed and which were equal already. Review the changes with
# git diff --stat (and an image viewer) before committing them.
#   tools/accept_references.sh
# Uses the native build (build/, built first) and bash.
set -uo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake --preset native > /dev/null || exit 2
cmake --build build > /dev/null || { echo "accept: the native build failed; run cmake --build build" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
changed=0 equal=0 status=0
for scenario in $(grep -l '^compare' tests/*/*.scn); do
    name=$(basename "$scenario" .scn)
    if ! P9V_UPDATE_REFERENCES=1 build/bin/panelhost run "$scenario" --modules build/bin --out "$out/$name" \
        > "$out/$name.txt" 2>&1; then
        echo "accept: $scenario did not run through:" >&2
        tail -n 5 "$out/$name.txt" >&2
        status=1
        continue
    fi
    while read -r line; do
        echo "  $scenario: ${line#  reference written: }"
        changed=$((changed + 1))
    done < <(grep '^  reference written: ' "$out/$name.txt")
    equal=$((equal + $(grep -c '^  reference unchanged' "$out/$name.txt")))
done
echo "accept: $changed reference(s) written, $equal equal already"
exit $status
