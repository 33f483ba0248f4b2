#!/usr/bin/env bash
# The live panel served by the Windows host under Wine, flying the real .gau files: the page's
# main path, driven in headless Chromium by the same checks as the native build's
# (tests/serve/e2e.mjs): every gauge drawn from the channel, a click on the cowl flap plate
# sending its key event (its sound played by DirectSound, not by the page), a magneto step
# crossing the overheads through the real file mapping, a typed altitude, a sweep, and a panel
# file edited and saved. The server is stopped with Ctrl+C (Wine's SIGINT), cleanly.
#   serve_under_wine.sh WINEHOST DIST OUT
set -u
winehost=$(realpath "$1") dist=$(realpath "$2") out=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh"
wine_env "$out/wine-state"
mkdir -p "$out"
# panelhost as the checks start it: the Windows program under Wine.
cat > "$out/panelhost" <<WRAPPER
#!/bin/sh
exec wine "$winehost" "\$@"
WRAPPER
chmod +x "$out/panelhost"
checks='^(the page draws every built gauge|a click on the cowl flap plate|an engine-1 magneto step|a typed altitude'
checks+='|a sweep moves a value|edit layout: a dragged gauge)'
ONLY="$checks" MODULE_EXT=.gau STOP_SIGNAL=SIGINT HOST_SOUND=directsound PATIENCE=5 \
    bash "$here/../serve/run_e2e.sh" "$out/panelhost" "$dist" "" "$out/e2e-work"
