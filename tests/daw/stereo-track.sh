#!/usr/bin/env bash
# What a stereo track in Ardour hears of an instrument with a group copied to an
# auxiliary bus. With strict I/O (Ardour's way for new tracks) the track takes the
# main pair alone and hears each group once: exactly as loud as the same
# instrument with both groups on the main bus only. (Without strict I/O Ardour
# sums all 32 outputs into the track's two, and the auxiliary copy is heard on
# top; the fixed ports of LV2 and VST 2.4 leave the plug-in no say in that.)
# usage: stereo-track.sh <work folder> <lv2|vst3|vst2> <plug-in> <qse-tool>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools sox

work="$1" format="$2" plugin="$3" qse_tool="$4"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"
add_session_scripts

# use_instrument <name> <bus of the second group>: the library's one instrument,
# two groups playing the same sine at key 69.
use_instrument() {
    local library="$work/$1"
    mkdir -p "$library"
    sox -D -n -r 48000 -b 16 -c 1 "$library/sine.wav" synth 3 sine 440 gain -6
    cat >"$library/two.json" <<JSON
{ "name": "$1", "vendor": "Brantwell", "parameters": { "gainDb": -12 },
  "groups": [ { "name": "Main", "parameters": { "active": 1 },
                "samples": [ { "file": "sine.wav", "parameters": { "rootKey": 69 } } ] },
              { "name": "Second", "parameters": { "active": 1, "outputBus": $2 },
                "samples": [ { "file": "sine.wav", "parameters": { "rootKey": 69 } } ] } ] }
JSON
    "$qse_tool" create "$library/two.json" "$library/$1.qse" || fail "qse-tool could not write the test instrument"
    mkdir -p "$XDG_CONFIG_HOME/Quillon Sampler Player"
    cat >"$XDG_CONFIG_HOME/Quillon Sampler Player/pluginsettings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Orvane Studio-VST:KELDA-TRACE-V.01.instruments" val="$library"/>
</PROPERTIES>
XML
}

case "$format" in
    lv2) export LV2_PATH="$plugin:/usr/lib/lv2" ;;
    vst3) export VST3_PATH="$(dirname "$plugin")"
          scan_vst3 "$plugin" >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "the VST3 scanner failed"; } ;;
    vst2) export LXVST_PATH="$(dirname "$plugin")"
          scan_vst2 "$plugin" >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "the VST 2.4 scanner failed"; } ;;
    *) fail "unknown format $format" ;;
esac

# level <wav>: the RMS of the left channel while the first note sounds.
level() { sox -V1 "$1" -n remix 1 trim 0.35 0.8 stat 2>&1 | awk '/^RMS +amplitude/ { print $NF }'; }

for case in "aux 1" "main 0"; do
    set -- $case
    use_instrument "$1" "$2"
    before_ardour_run=fresh_session run_ardour "$work/$1.log" "QSP-DAW: exported $work/$1.wav" \
        stereo-track.lua "$format" "$work/session" "$work/$1.wav"
    note "$format, second group on bus $2: $(grep '^QSP-DAW: outputs' "$work/$1.log" | cut -d' ' -f3,4 | awk '{ print $1 " plug-in outputs, " $2 " track outputs" }'), level $(level "$work/$1.wav")"
done


aux="$(level "$work/aux.wav")" main="$(level "$work/main.wav")"
awk -v a="$aux" -v m="$main" 'BEGIN { exit ! (m > 0.05 && a > m * 0.98 && a < m * 1.02) }' \
    || fail "the stereo track hears $aux with the second group on Aux 1, $main with both on the main bus"
echo "PASS: $format on a stereo track hears each group once"
