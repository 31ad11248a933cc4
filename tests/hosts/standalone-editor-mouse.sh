#!/usr/bin/env bash
# The Standalone player's editor used with a mouse (xdotool under Xvfb), its
# screenshots checked at known points of the panel.
#   values: hovering the gain knob shows a popup in the instrument's colour above it,
#           dragging it keeps the popup and changes its text, leaving it hides it.
#   zoom:   right-click, "200 %": the window doubles and holds the panel picture at
#           twice its size; the choice is in the settings file and a new start opens
#           at 200 %, where the popup sits above the knob at the zoomed position.
# The player is the Standalone, or a host program given the plug-in to open.
# Screenshots are kept in <output folder>. Exits 77 (skipped) when a tool is missing.
#   standalone-editor-mouse.sh <values|zoom> <player> <qse-tool> <qsp_window_check> <qsp_pixel_count> <background.png> <output folder> [plug-in]
set -euo pipefail

if [ $# -ne 7 ] && [ $# -ne 8 ]; then
    echo "usage: $0 <values|zoom> <player> <qse-tool> <qsp_window_check> <qsp_pixel_count> <background.png> <output folder> [plug-in]" >&2
    exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
for tool in xdotool xwininfo import; do
    command -v "$tool" >/dev/null || { echo "editor-mouse: $tool is missing (scripts/install-deps): skipped" >&2; exit 77; }
done
if [ -z "${QSP_EDITOR_MOUSE_DISPLAY:-}" ]; then
    QSP_EDITOR_MOUSE_DISPLAY=1 exec "$here/run-with-display.sh" "$0" "$@"
fi

mode="$1"
standalone="$(realpath "$2")"
qse_tool="$(realpath "$3")"
window_check="$(realpath "$4")"
pixel_count="$(realpath "$5")"
background="$(realpath "$6")"
out="$(realpath -m "$7")"
player_arguments=()
[ $# -eq 8 ] && player_arguments=("$(realpath "$8")")
mkdir -p "$out"
window_name="KELDA-TRACE-V.01"
panel_colour="C03060"
# The built-in layout's gain knob, in panel pixels at 100 %.
knob_x=393 knob_y=124 knob_size=40
# The panel's header carries no controls.
empty_x=30 empty_y=20

work="$(mktemp -d)"
player=""
cleanup() {
    [ -n "$player" ] && { kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "editor-mouse: $*" >&2
    [ -f "$work/standalone.log" ] && tail -20 "$work/standalone.log" >&2
    exit 1
}

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
library="$work/library"
mkdir -p "$library" "$XDG_CONFIG_HOME/Quillon Sampler Player"
cat >"$work/instrument.json" <<JSON
{
  "name": "Mouse Grand",
  "parameters": { "panelColour": "0xFF$panel_colour" },
  "groups": [ { "name": "Sustain", "parameters": { "active": 1 } } ]
}
JSON
"$qse_tool" create "$work/instrument.json" "$library/Mouse Grand.qse" >/dev/null
settings="$XDG_CONFIG_HOME/Quillon Sampler Player/pluginsettings.xml"
cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Orvane Studio-VST:KELDA-TRACE-V.01.instruments" val="$library"/>
</PROPERTIES>
XML

geometry_of() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# The largest visible window with the player's name: a program may map a small
# window of that name before its main one.
window_id() {
    local id best="" area best_area=0
    for id in $(xdotool search --onlyvisible --name "^$window_name\$" 2>/dev/null); do
        read -r _ _ w h < <(geometry_of "$id")
        area=$(( ${w:-0} * ${h:-0} ))
        [ "$area" -gt "$best_area" ] && { best="$id"; best_area="$area"; }
    done
    echo "$best"
}

# Starts the player and waits until its window shows the panel at the zoom;
# sets window, origin_x and origin_y (the panel's top left on the screen).
start_player() {
    local zoom="$1" shot="$work/start.png"
    "$standalone" "${player_arguments[@]}" >"$work/standalone.log" 2>&1 &
    player=$!
    window=""
    for _ in $(seq 300); do window="$(window_id || true)"; [ -n "$window" ] && break; sleep 0.1; done
    [ -n "$window" ] || fail "no $window_name window appeared"
    for _ in $(seq 60); do
        window="$(window_id || true)"
        [ -n "$window" ] || { sleep 0.5; continue; }
        geometry_of "$window" >"$shot.geometry"
        import -window root "$shot"
        if "$window_check" "$shot" "$shot.geometry" "$background" "$zoom" >"$work/check.log" 2>&1; then
            read -r origin_x origin_y < <(sed -n 's/^panel found at \([0-9-]*\), \([0-9-]*\) .*/\1 \2/p' "$work/check.log")
            return 0
        fi
        sleep 0.5
    done
    cat "$work/check.log" >&2
    cp "$shot" "$out/$mode-failed-start.png"
    xwininfo -root -tree >&2 || true
    fail "the panel at $zoom % did not show (screenshot $out/$mode-failed-start.png)"
}

stop_player() {
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    player=""
}

# Screen position of a panel point at the zoom.
at() { echo $((origin_x + $1 * $3 / 100)) $((origin_y + $2 * $3 / 100)); }

# Pixels of the instrument's colour where the popup of the gain knob goes (above it).
popup_pixels() {
    local shot="$1" zoom="$2"
    read -r x y < <(at $((knob_x - 60)) $((knob_y - 30)) "$zoom")
    "$pixel_count" colour "$shot" "$x" "$y" $((160 * zoom / 100)) $((30 * zoom / 100)) "$panel_colour"
}

# Polls screenshots until popup_pixels compares as asked ("-ge N" or "-le N").
wait_for_popup() {
    local shot="$1" zoom="$2" op="$3" limit="$4" count=0
    for _ in $(seq 40); do
        import -window root "$shot"
        count="$(popup_pixels "$shot" "$zoom")"
        [ "$count" "$op" "$limit" ] && { echo "editor-mouse: $(basename "$shot"): $count popup pixels"; return 0; }
        sleep 0.25
    done
    fail "$(basename "$shot"): $count popup pixels, expected $op $limit"
}

# The popup is about 120 x 20 panel pixels; its fill is most of it.
popup_least=800

case "$mode" in
values)
    start_player 100
    read -r x y < <(at "$empty_x" "$empty_y" 100)
    xdotool mousemove "$x" "$y"
    wait_for_popup "$out/values-idle.png" 100 -le 20

    read -r x y < <(at $((knob_x + knob_size / 2)) $((knob_y + knob_size / 2)) 100)
    xdotool mousemove "$x" "$y"
    wait_for_popup "$out/values-hover.png" 100 -ge "$popup_least"

    # Drag the knob down: the popup stays and reads a new value.
    xdotool mousedown 1
    for step in $(seq 1 8); do xdotool mousemove "$x" $((y + step * 8)); sleep 0.05; done
    wait_for_popup "$out/values-drag.png" 100 -ge "$popup_least"
    read -r px py < <(at $((knob_x - 60)) $((knob_y - 30)) 100)
    changed=0
    for _ in $(seq 20); do
        import -window root "$out/values-drag.png"
        changed="$("$pixel_count" differ "$out/values-hover.png" "$out/values-drag.png" "$px" "$py" 160 30)"
        [ "$changed" -ge 10 ] && break
        sleep 0.25
    done
    [ "$changed" -ge 10 ] || fail "the popup's text did not change while dragging ($changed pixels)"
    echo "editor-mouse: dragging changed $changed pixels of the popup"
    xdotool mouseup 1

    read -r x y < <(at "$empty_x" "$empty_y" 100)
    xdotool mousemove "$x" "$y"
    wait_for_popup "$out/values-left.png" 100 -le 20
    ;;
zoom)
    start_player 100
    cp "$work/start.png" "$out/zoom-100.png"
    read -r x y < <(at "$empty_x" "$empty_y" 100)
    xdotool mousemove "$x" "$y"
    # The menu: the "Zoom" heading, then 100, 125, 150 and 200 %. Chosen with the
    # keys once it is up; a slow machine may need a second try.
    resized=""
    for attempt in 1 2 3; do
        xdotool mousemove "$x" "$y" click 3
        sleep $((attempt + 1))
        xdotool key Down Down Down Down Return
        for _ in $(seq 50); do
            read -r _ _ w h < <(geometry_of "$window")
            [ "${w:-0}" -ge 1186 ] && [ "${h:-0}" -ge 484 ] && { resized=1; break; }
            sleep 0.2
        done
        [ -n "$resized" ] && break
        xdotool key Escape
    done
    [ -n "$resized" ] || fail "the window did not grow to 200 % (now ${w} x ${h})"
    echo "editor-mouse: the window is $w x $h at 200 %"
    # A loaded machine repaints the grown window late: poll.
    shown=""
    for _ in $(seq 60); do
        geometry_of "$window" >"$out/zoom-200.png.geometry"
        import -window root "$out/zoom-200.png"
        "$window_check" "$out/zoom-200.png" "$out/zoom-200.png.geometry" "$background" 200 >"$work/check.log" 2>&1 && { shown=1; break; }
        sleep 0.5
    done
    cat "$work/check.log"
    [ -n "$shown" ] || fail "the panel is not shown at 200 %"

    # Remembered: in the settings file after its save delay, and on the next start.
    saved=""
    for _ in $(seq 60); do grep -qi 'name="editor zoom" val="200"' "$settings" && { saved=1; break; }; sleep 0.25; done
    [ -n "$saved" ] || fail "the settings file does not hold the zoom: $(cat "$settings")"
    stop_player
    start_player 200
    cp "$work/start.png" "$out/zoom-200-restarted.png"

    read -r x y < <(at $((knob_x + knob_size / 2)) $((knob_y + knob_size / 2)) 200)
    xdotool mousemove "$x" "$y"
    wait_for_popup "$out/zoom-200-hover.png" 200 -ge $((popup_least * 3))
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "editor-mouse: $mode passed; screenshots in $out"
