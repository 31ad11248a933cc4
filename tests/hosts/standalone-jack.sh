#!/usr/bin/env bash
# The Standalone player on a JACK system: starts a JACK server of its own with the
# dummy backend, runs the player under Xvfb with JACK as its audio device, checks
# that its outputs join the server and are connected to the playback ports, and
# records the player's main outputs: silent with no key down, sounding while a
# key of the on-screen keyboard is held down with the mouse. Exits 77 (skipped) when a tool is missing.
#   standalone-jack.sh <standalone binary>
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 <standalone binary>" >&2
    exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"

for tool in jackd jack_wait jack_lsp jack_rec xdotool sox; do
    command -v "$tool" >/dev/null || { echo "standalone-jack: $tool is missing (scripts/install-deps): skipped" >&2; exit 77; }
done
if [ -z "${QSP_STANDALONE_JACK_DISPLAY:-}" ]; then
    QSP_STANDALONE_JACK_DISPLAY=1 exec "$here/run-with-display.sh" "$0" "$@"
fi

standalone="$(realpath "$1")"
client="KELDA-TRACE-V.01"
work="$(mktemp -d)"
pids=()
cleanup() {
    # Clients before the server they use.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "standalone-jack: $*" >&2
    for log in "$work"/*.log; do echo "--- $log" >&2; tail -20 "$log" >&2; done
    exit 1
}

# A server of our own, so that parallel runs and a user's own server are left alone.
export JACK_DEFAULT_SERVER="qsp-test-$$"
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait --wait --timeout 10 >/dev/null || fail "the JACK server did not start"

# A fresh home whose player settings choose JACK, playing into the server's playback ports.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"
cat >"$XDG_CONFIG_HOME/$client.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="256"/>
  </VALUE>
</PROPERTIES>
XML

"$standalone" >"$work/standalone.log" 2>&1 &
pids+=($!)

window=""
for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --name "^$client\$" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no $client window appeared"

for _ in $(seq 200); do jack_lsp 2>/dev/null | grep -q "^$client:" && break; sleep 0.1; done
outputs=($(jack_lsp 2>/dev/null | grep "^$client:" | head -2 || true))
[ ${#outputs[@]} -eq 2 ] || fail "the player has no outputs on the JACK server: $(jack_lsp 2>&1 | tr '\n' ' ')"
echo "standalone-jack: outputs ${outputs[*]}"
jack_lsp -c "${outputs[0]}" | grep -q "system:playback" || fail "${outputs[0]} is not connected to the playback ports"

# The demo library's first instrument loads beside the player; give it and the panel time.
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
key_x=$((X + WIDTH / 2 + 6))
key_y=$((Y + HEIGHT - 12))

peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }

# Silent while no key is down.
jack_rec -f "$work/silence.wav" -d 1 -b 16 "${outputs[@]}" >"$work/jack_rec.log" 2>&1 || fail "jack_rec failed"
# Then a take during which a key is held for a second: the click comes once the
# recorder has begun writing, however long it took to start.
jack_rec -f "$work/take.wav" -d 3 -b 16 "${outputs[@]}" >>"$work/jack_rec.log" 2>&1 &
recorder=$!
pids+=($recorder)
for _ in $(seq 100); do [ "$(stat -c %s "$work/take.wav" 2>/dev/null || echo 0)" -gt 4096 ] && break; sleep 0.05; done
xdotool mousemove "$key_x" "$key_y" mousedown 1
sleep 1
xdotool mouseup 1
wait "$recorder" || fail "jack_rec failed"

before="$(peak "$work/silence.wav")"
after="$(peak "$work/take.wav")"
echo "standalone-jack: peak with no key down $before, with the key held $after"
awk -v b="$before" -v a="$after" 'BEGIN { exit ! (b < 0.001 && a > 0.01) }' \
    || fail "no sound from the clicked key (peak with no key down $before, with the key held $after)"
echo "standalone-jack: the player sounds through JACK"
