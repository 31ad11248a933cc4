#!/usr/bin/env bash
# Runs a command on a display of its own: Xvfb with the openbox window manager
# (JUCE's windows need one). Exits 77 (skipped) when Xvfb or openbox is missing.
#   run-with-display.sh <command> [arguments...]
set -euo pipefail

for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "run-with-display: $tool is missing (scripts/install-deps)" >&2; exit 77; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A display away from :0, which programs without DISPLAY would reach.
display=""
for candidate in $(seq 120 220); do
    [ -e "/tmp/.X11-unix/X$candidate" ] || [ -e "/tmp/.X$candidate-lock" ] && continue
    # -noreset: the server would reset when the check below disconnects, and refuse
    # the window manager that connects meanwhile.
    Xvfb ":$candidate" -screen 0 1920x1200x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$candidate" ] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    # Two runs may start a server for the same number at once: the lock file names
    # the one that won, and the other exits.
    if kill -0 "$xvfb" 2>/dev/null && [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$candidate-lock")" = "$xvfb" ] \
        && DISPLAY=":$candidate" xprop -root >/dev/null 2>&1; then
        pids+=("$xvfb")
        display="$candidate"
        break
    fi
    kill "$xvfb" 2>/dev/null || true # lost the race for this display: try the next
    wait "$xvfb" 2>/dev/null || true
done
[ -n "$display" ] || { echo "run-with-display: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

openbox >"$work/openbox.log" 2>&1 &
openbox=$!
pids+=("$openbox")
# Until the window manager is up, JUCE finds none of the atoms it names windows'
# protocols with and fails on an X error: a loaded machine may take many seconds.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 600); do
    wm_up && break
    kill -0 "$openbox" 2>/dev/null || break
    sleep 0.1
done
wm_up || { echo "run-with-display: openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }

"$@"
