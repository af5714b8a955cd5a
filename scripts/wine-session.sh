# Sourced: one display and one warmed persistent wineserver for a whole run.
# Without the persistent server every Wine process pays about a second to
# start, and CTest waits for Wine's helpers that inherit its output pipe.

wine_session_start() {
    if [ -z "${DISPLAY:-}" ]; then
        local n
        for n in $(seq 90 120); do
            [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
        done
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        ORVN_XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    fi
    wineserver -p 2>/dev/null || true  # one may run already for this prefix
    wine wineboot >/dev/null 2>&1 || true
}

wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "${ORVN_XVFB_PID:-}" ]; then kill "$ORVN_XVFB_PID" 2>/dev/null || true; fi
}
