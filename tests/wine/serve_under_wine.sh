#!/usr/bin/env bash
# The live panel served by the Windows host under Wine, flying the real .gau files, checked by
# the same scripts as the native build's:
#   e2e    the page's main path, driven in headless Chromium (tests/serve/e2e.mjs): every
#          gauge drawn from the channel, a click on the cowl flap plate sending its key event
#          (its sound played by DirectSound, not by the page), a magneto step crossing the
#          overheads through the real file mapping, a typed altitude, a sweep, and a panel
#          file edited and saved;
#   rules  the server's rules over real sockets (tests/serve/rules.mjs): its own address and
#          origin only, JSON bodies within their cap, a bad channel message closing that
#          channel alone, an edit saved with a .bak.
# The server is stopped with Ctrl+C (Wine turns SIGINT into it), and must stop cleanly.
#   serve_under_wine.sh e2e|rules WINEHOST DIST OUT
set -u
mode=$1 winehost=$(realpath "$2") dist=$(realpath "$3") out=$4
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
if [ "$mode" = rules ]; then
    if ! command -v node > /dev/null; then echo "serve.wine.rules: skipped: no node"; exit 77; fi
    PANELHOST="$out/panelhost" MODULE_DIR="$dist" STOP_SIGNAL=SIGINT timeout -k 10 300 node "$here/../serve/rules.mjs"
    exit
fi
checks='^(the page draws every built gauge|a click on the cowl flap plate|an engine-1 magneto step|a typed altitude'
checks+='|a sweep moves a value|edit layout: a dragged gauge)'
ONLY="$checks" MODULE_EXT=.gau STOP_SIGNAL=SIGINT HOST_SOUND=directsound PATIENCE=5 \
    bash "$here/../serve/run_e2e.sh" "$out/panelhost" "$dist" "" "$out/e2e-work"
