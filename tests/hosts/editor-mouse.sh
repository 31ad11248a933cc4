#!/usr/bin/env bash
# Drives the player's window with a synthesized mouse (xdotool) on the
# display run-with-display.sh made: a library whose first file is unreadable opens
# on the built-in panel with the reason where the name goes; a click on the name
# opens the instrument menu once no double-click can follow; the unreadable file's
# item tells why; the menu's last item and a double-click open the file chooser; an
# instrument file dropped on the window loads, a folder dropped on it becomes the
# library once the question is answered.
# The player is the Standalone, or a host program given the plug-in to open.
# Screenshots of each state are left in the output folder.
#   editor-mouse.sh <player> <qse-tool> <qsp_window_check> <background.png> <qsp_xdnd_drop> <output folder> [plug-in]
set -euo pipefail

if [ $# -ne 6 ] && [ $# -ne 7 ]; then
    echo "usage: $0 <player> <qse-tool> <qsp_window_check> <background.png> <qsp_xdnd_drop> <output folder> [plug-in]" >&2
    exit 2
fi
standalone="$1" qse_tool="$2" window_check="$3" background="$4" xdnd_drop="$5"
out="$(realpath -m "$6")"
player_arguments=()
[ $# -eq 7 ] && player_arguments=("$(realpath "$7")")
name="KELDA-TRACE-V.01"
command -v xdotool >/dev/null || { echo "editor-mouse: xdotool is missing (scripts/install-deps)" >&2; exit 77; }
command -v import >/dev/null || { echo "editor-mouse: import is missing (scripts/install-deps)" >&2; exit 77; }

work="$(mktemp -d)"
player=""
cleanup() {
    local status=$?
    if [ -n "$player" ]; then kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true; fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
fail() {
    echo "editor-mouse: $*" >&2
    import -window root "$out/failure.png" 2>/dev/null && echo "editor-mouse: the screen then: $out/failure.png" >&2
    echo "editor-mouse: the keyboard focus is on window $(xdotool getwindowfocus 2>/dev/null | awk '{ printf "0x%x", $1 }')" >&2
    for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /Width:/ { w = $NF } /Height:/ { h = $NF } /Map State:/ { m = $NF } /Override Redirect State:/ { o = $NF }
            END { if (m != "IsUnMapped") print "editor-mouse: window " id " at " x ", " y ", " w " x " h ", " m ", override redirect " o }' >&2
    done
    [ -f "$work/standalone.log" ] && tail -20 "$work/standalone.log" >&2
    exit 1
}
rm -rf "$out" && mkdir -p "$out"

# Polls a condition for up to 30 s: the machine may be busy.
wait_for() { for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done; return 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
library="$work/library"
mkdir -p "$library" "$XDG_CONFIG_HOME/Quillon Sampler Player"
# First in the library's order, and no instrument: its header cannot be read.
printf 'not an instrument' >"$library/A broken.qse"
cat >"$work/good.json" <<'JSON'
{ "name": "Good Grand", "groups": [ { "name": "Sustain", "parameters": { "active": 1 } } ] }
JSON
# The extension in capitals, as instruments copied from Windows may have it.
"$qse_tool" create "$work/good.json" "$library/B Good.QSE" >/dev/null
# A second library, for the folder dropped on the window.
mkdir -p "$work/other"
sed 's/Good Grand/Other Lute/' "$work/good.json" >"$work/other.json"
"$qse_tool" create "$work/other.json" "$work/other/Lute.qse" >/dev/null
settings_file="$XDG_CONFIG_HOME/Quillon Sampler Player/pluginsettings.xml"
cat >"$settings_file" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Orvane Studio-VST:KELDA-TRACE-V.01.instruments" val="$library"/>
</PROPERTIES>
XML

"$standalone" "${player_arguments[@]}" >"$work/standalone.log" 2>&1 &
player=$!

# Visible windows titled with the player's name: the main window is the wide one,
# message boxes are the others.
titled() { xdotool search --onlyvisible --name "^$name\$" 2>/dev/null || true; }
width_of() { xdotool getwindowgeometry --shell "$1" | awk -F= '$1 == "WIDTH" { print $2 }'; }
main_window() { for id in $(titled); do [ "$(width_of "$id")" -ge 593 ] && { echo "$id"; return 0; }; done; return 1; }
message_boxes() { for id in $(titled); do [ "$(width_of "$id")" -lt 593 ] && echo "$id"; done; true; }
has_message_box() { [ -n "$(message_boxes)" ]; }
# Unmanaged (override-redirect) windows mapped on the root, such as popup menus.
popups() {
    xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }' | while read -r id; do
        # Menus open on the screen; the window manager keeps a small one off it.
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Absolute upper-left X/ { x = $NF } /Width:/ { w = $NF }
            /Override Redirect State: yes/ { unmanaged = 1 } /Map State: IsViewable/ { mapped = 1 }
            END { if (unmanaged && mapped && x >= 0 && w > 20) print id }'
    done
    true
}
has_popup() { [ -n "$(popups)" ]; }
no_popup() { ! has_popup; }
has_chooser() { [ -n "$(xdotool search --onlyvisible --name '^Open Instrument$' 2>/dev/null)" ]; }
shot() { import -window root "$out/$1.png"; echo "editor-mouse: screenshot $out/$1.png"; }
# Return answers a box with its first button; pressed again while a busy machine
# has not yet given the box the keyboard.
dismiss_message_boxes() {
    for _ in $(seq 60); do
        local boxes; boxes="$(message_boxes)"
        [ -z "$boxes" ] && return 0
        for id in $boxes; do xdotool windowactivate --sync "$id" key Return 2>/dev/null || true; done
        sleep 0.5
    done
    return 1
}
no_message_box() { ! has_message_box; }
# Escape cancels the chooser; pressed again as above.
close_chooser() {
    for _ in $(seq 60); do
        local chooser; chooser="$(xdotool search --onlyvisible --name '^Open Instrument$' 2>/dev/null | head -1)"
        [ -z "$chooser" ] && return 0
        xdotool windowactivate --sync "$chooser" key Escape 2>/dev/null || true
        sleep 0.5
    done
    return 1
}

main="$(wait_for main_window && main_window)" || fail "no $name window appeared"
# Where files are dropped: the main window. A host made of JUCE's hosting classes
# keeps drops on its own window and passes none to the plug-in's, so in a host the
# drop goes to the editor's own window inside it, as a host passing drops on does.
drop_window="$main"
editor_window() {
    local id
    for id in $(xwininfo -id "$main" -tree | awk '/^ +0x/ { print $1 }'); do
        xprop -id "$id" XdndAware 2>/dev/null | grep -q '^XdndAware(ATOM)' && { echo "$id"; return 0; }
    done
    return 1
}
if [ ${#player_arguments[@]} -gt 0 ]; then
    drop_window="$(wait_for editor_window && editor_window)" || fail "no window of the editor takes drops"
fi

# The failed first load: the built-in panel, once any box about the failure (shown
# when the load ends after the window opened) is closed.
panel_shown() {
    dismiss_message_boxes || return 1
    shot failed-first-load >/dev/null
    # xwininfo's absolute position: xdotool's counts a window manager's frame once more
    # for a window whose title bar the manager draws.
    xwininfo -id "$main" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }' >"$out/failed-first-load.png.geometry"
    "$window_check" "$out/failed-first-load.png" "$out/failed-first-load.png.geometry" "$background" >"$work/check.txt"
}
for _ in $(seq 30); do panel_shown && break; sleep 1; done
panel_shown || { cat "$work/check.txt"; fail "the built-in panel is not shown after the failed first load"; }
echo "editor-mouse: screenshot $out/failed-first-load.png"
cat "$work/check.txt"
read -r panel_x panel_y < <(sed -n 's/^panel found at \([0-9]*\), \([0-9]*\).*/\1 \2/p' "$work/check.txt")

# The white text in the instrument-name label (173, 62, 286 x 21) of a screenshot.
name_pixels() {
    convert "$out/$1.png" -crop "286x21+$((panel_x + 173))+$((panel_y + 62))" +repage \
        -colorspace Gray -threshold 85% -format '%[fx:int(mean*w*h)]' info:
}
# The label carries the reason after the failed first load.
bright="$(name_pixels failed-first-load)"
echo "editor-mouse: $bright white pixels in the instrument-name label"
[ "$bright" -ge 40 ] || fail "no text in the instrument-name label after the failed first load"

name_x=$((panel_x + 316)) name_y=$((panel_y + 72))

# A single click opens the menu, once the double-click interval has passed.
xdotool mousemove "$name_x" "$name_y" click 1
wait_for has_popup || fail "a click on the instrument's name opened no menu"
sleep 0.5
shot instrument-menu
menu="$(popups | head -1)"
eval "$(xdotool getwindowgeometry --shell "$menu")"
menu_x=$X menu_y=$Y menu_w=$WIDTH menu_h=$HEIGHT
echo "editor-mouse: menu at $menu_x $menu_y, $menu_w x $menu_h"

# Its first item is the unreadable file: choosing it tells why, and nothing loads.
xdotool mousemove $((menu_x + menu_w / 2)) $((menu_y + 12)) click 1
wait_for has_message_box || fail "choosing the unreadable file showed no reason"
wait_for no_popup || fail "the menu stayed open after a choice"
sleep 0.5
shot not-loadable-reason
dismiss_message_boxes || fail "the reason's box did not close"

# The menu's last item opens the "Open Instrument" chooser.
xdotool mousemove "$name_x" "$name_y" click 1
wait_for has_popup || fail "the second click on the name opened no menu"
# Clicks count once the menu has been open for a moment.
sleep 0.5
menu="$(popups | head -1)"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
wait_for has_chooser || fail "\"Open Instrument File...\" opened no chooser"
sleep 0.5
shot open-instrument-from-menu
close_chooser || fail "the chooser did not close"

# A real double-click opens the chooser and no menu.
xdotool mousemove "$name_x" "$name_y" click --repeat 2 --delay 120 1
wait_for has_chooser || fail "a double-click on the instrument's name opened no chooser"
sleep 1
has_popup && fail "a double-click opened the instrument menu as well"
shot open-instrument-by-double-click
close_chooser || fail "the chooser did not close"

# An instrument file dropped on the panel loads: the long reason gives way to its name.
name_changed() { shot "$1" >/dev/null; local now; now="$(name_pixels "$1")"; [ "$now" -gt 20 ] && [ "$now" -lt $((bright / 2)) ]; }
"$xdnd_drop" "$drop_window" "$name_x" $((panel_y + 150)) "$library/B Good.QSE" || fail "the window did not take the dropped file"
wait_for name_changed dropped-instrument || fail "the dropped instrument did not load"
echo "editor-mouse: screenshot $out/dropped-instrument.png ($(name_pixels dropped-instrument) white pixels in the name)"
before_folder="$(name_pixels dropped-instrument)"

# A folder dropped on it asks first; "Yes" makes it the library, whose first instrument loads.
"$xdnd_drop" "$drop_window" "$name_x" $((panel_y + 150)) "$work/other" || fail "the window did not take the dropped folder"
wait_for has_message_box || fail "the dropped folder was not asked about"
sleep 0.5
shot dropped-folder-question
library_is_other() { grep -q "val=\"$work/other\"" "$settings_file"; }
library_is_other && fail "the library changed before the question was answered"
dismiss_message_boxes || fail "the question did not close"
wait_for library_is_other || fail "the dropped folder did not become the library"
other_loaded() { shot dropped-folder-library >/dev/null; [ "$(name_pixels dropped-folder-library)" != "$before_folder" ]; }
wait_for other_loaded || fail "the new library's instrument did not load"
echo "editor-mouse: screenshot $out/dropped-folder-library.png"
echo "editor-mouse: every state showed"
