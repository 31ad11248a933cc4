#!/usr/bin/env bash
# Chooses groups with real clicks in the Standalone player, which has no audio device
# here, or in a host program with its engine stopped, so no block ever runs: the panel's active-group label must follow each click
# all the same. The output meter, from the panel's first paint on, shows the silence
# that plays, also while a load clicked for replaces the panel. Saves the screenshots
# <prefix>-{first,before,next,previous,loaded}.png, and <prefix>-info.png of the
# information box, which a click opens.
#   group-click-check.sh <player binary> <qse-tool binary> <screenshot prefix> [plug-in the player opens]
# Run it on a display of its own (run-with-display.sh).
set -euo pipefail

if [ $# -ne 3 ] && [ $# -ne 4 ]; then
    echo "usage: $0 <player binary> <qse-tool binary> <screenshot prefix> [plug-in the player opens]" >&2
    exit 2
fi
standalone="$1"
qse_tool="$2"
prefix="$(realpath -m "$3")"
player_arguments=()
[ $# -eq 4 ] && player_arguments=("$(realpath "$4")")
window_name="KELDA-TRACE-V.01"

for tool in xdotool xwininfo import compare convert; do
    command -v "$tool" >/dev/null || { echo "group-click-check: $tool is missing (scripts/install-deps)" >&2; exit 77; }
done

work="$(mktemp -d)"
player=""
cleanup() {
    [ -n "$player" ] && { kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

# Two manually switched groups, a label of the active groups, "next" and "previous",
# a VU meter of the left outputs, "next instrument" and "information".
panel_width=520
panel_height=160
cat >"$work/layout.xml" <<'XML'
<player width="520" height="160">
  <vu x="410" y="20" 2="33"/>
  <label x="20" y="20" width="360" height="40" 8="" 2="3" 16777957="ffffffff"/>
  <button x="20" y="90" width="160" height="50" 2="7"/>
  <button x="220" y="90" width="160" height="50" 2="6"/>
  <button x="410" y="125" width="100" height="30" 2="5"/>
  <button x="200" y="65" width="120" height="20" 2="8"/>
</player>
XML
cat >"$work/instrument.json" <<'JSON'
{
  "name": "Group Clicks",
  "layout": "layout.xml",
  "parameters": { "panelColour": "0xFF336699" },
  "groups": [ { "name": "AAAA", "parameters": { "active": 1, "activation": 5 } },
              { "name": "WWWWWWWW", "parameters": { "active": 0, "activation": 5 } } ]
}
JSON
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
settings="$XDG_CONFIG_HOME/Quillon Sampler Player"
mkdir -p "$settings" "$work/library"
"$qse_tool" create "$work/instrument.json" "$work/library/Group Clicks 1.qse" >/dev/null
sed 's/"AAAA"/"BBBBBB"/' "$work/instrument.json" >"$work/second.json"
"$qse_tool" create "$work/second.json" "$work/library/Group Clicks 2.qse" >/dev/null
cat >"$settings/pluginsettings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Orvane Studio-VST:KELDA-TRACE-V.01.instruments" val="$work/library"/>
</PROPERTIES>
XML

"$standalone" "${player_arguments[@]}" >"$work/standalone.log" 2>&1 &
player=$!

window=""
for _ in $(seq 200); do
    window="$(xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "group-click-check: no $window_name window appeared" >&2; cat "$work/standalone.log" >&2; exit 1; }

# Where the panel is now: below the window's own title bar, inside a one-pixel
# border. Looked up each time, as the window manager may move the window.
locate_panel() {
    local wx wy ww wh
    read -r wx wy ww wh < <(xwininfo -id "$window" | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
    panel_x=$((wx + (ww - panel_width) / 2))
    panel_y=$((wy + wh - panel_height - (ww - panel_width) / 2))
}

# The inside of the label, as the screen shows it now.
label() {
    locate_panel
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "350x36+$((panel_x + 25))+$((panel_y + 22))" +repage "$1"
    convert "$work/screen.png" -crop "96x96+$((panel_x + 412))+$((panel_y + 22))" +repage "$work/meter.png"
}
# Pixels that differ by more than a rounding of the drawing.
differing() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true; }

# Waits for the label to differ from (or, with "same", to equal) a reference.
await_label() {
    local reference="$1" want="$2" out="$3" pixels
    for _ in $(seq 50); do
        label "$out"
        pixels="$(differing "$reference" "$out")"
        if [ "$want" = same ] && [ "$pixels" -le 20 ]; then return 0; fi
        if [ "$want" = changed ] && [ "$pixels" -gt 200 ]; then return 0; fi
        sleep 0.1
    done
    cp "$work/screen.png" "$prefix-failed.png"
    echo "group-click-check: the active-group label is not $want after the click ($pixels pixels differ, $prefix-failed.png)" >&2
    return 1
}

click() {
    locate_panel
    xdotool mousemove "$((panel_x + $1))" "$((panel_y + $2))" click 1
}

# The panel's first paint: the label's area is no longer the empty screen, nor the
# blank white a host's window shows before the editor inside it paints, nor the grey
# of the loading overlay a first load that takes long shows over the editor.
convert -size 350x36 xc:black "$work/unpainted.png"
convert -size 350x36 xc:white "$work/blank.png"
convert -size 350x36 xc:'#d3d3d3' "$work/overlay.png"
for _ in $(seq 200); do
    label "$work/previous.png"
    [ "$(differing "$work/unpainted.png" "$work/previous.png")" -gt 2000 ] \
        && [ "$(differing "$work/blank.png" "$work/previous.png")" -gt 2000 ] \
        && [ "$(differing "$work/overlay.png" "$work/previous.png")" -gt 2000 ] && break
    sleep 0.05
done
cp "$work/meter.png" "$work/first-meter.png"
cp "$work/screen.png" "$prefix-first.png"

# Let the instrument load and the panel paint, until the label stops changing.
for _ in $(seq 50); do
    sleep 0.2
    label "$work/before.png"
    [ "$(differing "$work/previous.png" "$work/before.png")" -le 20 ] && break
    cp "$work/before.png" "$work/previous.png"
done
cp "$work/screen.png" "$prefix-before.png"
# A host's window can show frames before the editor inside it has painted its meter:
# there the meter's resting picture is taken once the panel has settled.
[ ${#player_arguments[@]} -gt 0 ] && cp "$work/meter.png" "$work/first-meter.png"

click 100 115 # next group: the second alone is active
await_label "$work/before.png" changed "$work/next.png"
cp "$work/screen.png" "$prefix-next.png"

click 300 115 # previous group: back to the first
await_label "$work/before.png" same "$work/back.png"
cp "$work/screen.png" "$prefix-previous.png"

# A new panel's meter rests at silence: it never swept down from full scale.
pixels="$(differing "$work/first-meter.png" "$work/meter.png")"
if [ "$pixels" -gt 20 ]; then
    echo "group-click-check: the meter first showed a level that never played ($pixels pixels, $prefix-first.png)" >&2
    exit 1
fi

# The next instrument's panel (its first group has another name): its meter shows
# silence from the start too, watched for a good while after the panel changed.
click 460 140
shown_after=-1
for _ in $(seq 60); do
    label "$work/loading.png"
    pixels="$(differing "$work/first-meter.png" "$work/meter.png")"
    if [ "$pixels" -gt 20 ]; then
        cp "$work/screen.png" "$prefix-loaded.png"
        echo "group-click-check: after a load the meter showed a level that never played ($pixels pixels, $prefix-loaded.png)" >&2
        exit 1
    fi
    if [ "$shown_after" -lt 0 ] && [ "$(differing "$work/before.png" "$work/loading.png")" -gt 200 ]; then
        shown_after=0
        cp "$work/screen.png" "$prefix-loaded.png"
    fi
    [ "$shown_after" -ge 0 ] && shown_after=$((shown_after + 1))
    [ "$shown_after" -gt 12 ] && break
done
[ "$shown_after" -ge 0 ] || { echo "group-click-check: the next instrument never showed" >&2; exit 1; }

# The information box, with its live figures below the texts, in a window of its own;
# a busy machine may take a while to map it.
click 260 75
boxes=0
for _ in $(seq 300); do
    boxes="$(xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null | wc -l)"
    [ "$boxes" -ge 2 ] && break
    sleep 0.1
done
[ "$boxes" -ge 2 ] || { echo "group-click-check: the information box did not open" >&2; exit 1; }
sleep 1
import -window root "$prefix-info.png"
echo "group-click-check: the active groups follow the clicks without audio, the meter shows silence ($prefix-*.png)"
