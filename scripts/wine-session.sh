# Sourced: one display and one warmed persistent wineserver for a whole run.
# Without the persistent server every Wine process pays about a second to
# start, and CTest waits for Wine's helpers that inherit its output pipe.
#
# The run gets an Xvfb of its own, with the screen the tests expect, even
# when DISPLAY is set: a desktop's display has another size and depth, and
# windows that others move. ORVN_USE_DISPLAY=1 keeps the given DISPLAY.

wine_session_start() {
    if [ "${ORVN_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
        echo "using the given display $DISPLAY (ORVN_USE_DISPLAY=1)"
    else
        # Xvfb picks a free display itself, so parallel runs never share one.
        local fdfile; fdfile=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >"$fdfile.log" 2>&1 &
        ORVN_XVFB_PID=$!
        for _ in $(seq 1 200); do [ -s "$fdfile" ] && break; sleep 0.05; done
        if [ ! -s "$fdfile" ]; then
            echo "Xvfb did not start:" >&2; cat "$fdfile.log" >&2; rm -f "$fdfile" "$fdfile.log"; return 1
        fi
        export DISPLAY=":$(head -1 "$fdfile")"
        rm -f "$fdfile" "$fdfile.log"
    fi
    local answered=0
    for _ in $(seq 1 100); do
        if xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then answered=1; break; fi
        sleep 0.1
    done
    if [ "$answered" != 1 ]; then
        echo "the display $DISPLAY does not answer" >&2; return 1
    fi
    # Neither the server nor Wine's helpers may hold the caller's output
    # open (a pipe would never end): their output goes to a file.
    local boot; boot=$(mktemp)
    wineserver -p >"$boot" 2>&1 || true  # one may run already for this prefix
    if ! wine wineboot >>"$boot" 2>&1; then
        echo "wineboot failed:" >&2; cat "$boot" >&2; rm -f "$boot"; return 1
    fi
    rm -f "$boot"
}

wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "${ORVN_XVFB_PID:-}" ]; then kill "$ORVN_XVFB_PID" 2>/dev/null || true; fi
}
