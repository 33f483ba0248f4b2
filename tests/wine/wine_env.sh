# Sourced by the Wine tests: a Wine prefix of the test run's own (never the user's), started
# once and kept alive for the test by a persistent server, and ALSA pointed at a null device so that
# DirectSound works without a sound card.
#
# The first Windows program that runs under a new server starts Wine's own processes
# (services.exe, winedevice.exe, plugplay.exe, ...), which inherit its standard output and
# error and live as long as the server. Were those a pipe (a "| tr" or "$(...)" here, or the
# test runner's own capture), the reader would wait for them until the test's time limit. So
# those processes are started here with their output in the state folder, every program's
# output goes to a file (wine_run), and the server and its processes are stopped when the test
# ends (the EXIT trap is wine_env's: a test that sources it sets no EXIT trap of its own).
wine_env() {
    local state=$1
    mkdir -p "$state"
    export WINEPREFIX="$state/prefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winemenubuilder.exe=d"
    export ALSA_CONFIG_PATH="$state/alsa.conf"
    export DISPLAY=
    printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$ALSA_CONFIG_PATH"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init > "$state/wineboot.log" 2>&1 < /dev/null || true
    fi
    wineserver -p 60 > /dev/null 2>&1 < /dev/null || true
    # Starts Wine's own processes, if the server has none yet, with no pipe to hold.
    wineboot > "$state/wineboot-start.log" 2>&1 < /dev/null || true
    trap 'wineserver -k > /dev/null 2>&1 < /dev/null || true' EXIT
}

# wine_run OUT ERR COMMAND...: runs COMMAND (wine and a Windows program, possibly behind env
# or timeout) with its output, carriage returns removed, in OUT and its errors in ERR (ERR
# "-": in OUT as well); returns the program's exit status. The program writes into files,
# never a pipe (see above).
# Wine 8 now and then dies of SIGSEGV in its own process teardown, after the program has
# finished and written everything: a thread being stopped takes the stop signal before its
# thread block is reachable (pthread_getspecific under NtTerminateProcess in the core dump),
# about once in a thousand runs of a module that plays sounds. Such a run says nothing about
# the program, so it is run again, at most twice, and said so on stderr.
wine_run() {
    local out=$1 err=$2 attempt status raw="$1.raw"
    shift 2
    for attempt in 1 2 3; do
        if [ "$err" = - ]; then
            "$@" > "$raw" 2>&1 < /dev/null
        else
            "$@" > "$raw" 2> "$err" < /dev/null
        fi
        status=$?
        [ "$status" -ne 139 ] && break
        echo "wine_run: Wine died of SIGSEGV while ending run $attempt of: $*" >&2
    done
    tr -d '\r' < "$raw" > "$out"
    rm -f "$raw"
    return "$status"
}
