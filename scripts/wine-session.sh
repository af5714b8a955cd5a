# Sourced: one display and one warmed persistent wineserver for a whole run.
# Without the persistent server every Wine process pays about a second to
# start, and CTest waits for Wine's helpers that inherit its output pipe.

wine_session_start() {
    if [ -z "${DISPLAY:-}" ]; then
        # Xvfb picks a free display itself, so parallel runs never share one.
        local fdfile; fdfile=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
        ORVN_XVFB_PID=$!
        for _ in $(seq 1 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
        export DISPLAY=":$(head -1 "$fdfile")"
        rm -f "$fdfile"
    fi
    wineserver -p 2>/dev/null || true  # one may run already for this prefix
    wine wineboot >/dev/null 2>&1 || true
}

wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "${ORVN_XVFB_PID:-}" ]; then kill "$ORVN_XVFB_PID" 2>/dev/null || true; fi
}
