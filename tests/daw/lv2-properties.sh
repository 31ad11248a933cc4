#!/usr/bin/env bash
# The LV2 build's parameters in Ardour: JUCE publishes them as LV2 properties,
# which Ardour 7.3 shows as property controls beside its two control ports. An
# automation lane on "Gain" changes the sound (-60 dB for the first note, 0 dB for
# the later ones). What "Gain" shows after the instrument's load and after the
# session is reopened (its state restored) is printed, not judged: Ardour 7.3
# keeps its property controls' own values and does not take up the values the
# plug-in sends (the instrument plays at -12 dB).
# usage: lv2-properties.sh <work folder> <LV2 folder> <qse-tool>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools sox

work="$1" plugin="$2" qse_tool="$3"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"
add_session_scripts
export LV2_PATH="$plugin:/usr/lib/lv2"

# A library of one instrument: a sine played by key 69 at its pitch, at -12 dB.
make_library() {
    mkdir -p "$1"
    sox -D -n -r 48000 -b 16 -c 1 "$1/sine.wav" synth 3 sine "$2" gain -6
    cat >"$1/sine.json" <<JSON
{ "name": "Sine $2", "vendor": "Brantwell", "parameters": { "gainDb": -12 },
  "groups": [ { "name": "Sine", "parameters": { "active": 1 },
                "samples": [ { "file": "sine.wav", "parameters": { "rootKey": 69 } } ] } ] }
JSON
    "$qse_tool" create "$1/sine.json" "$1/Sine $2.qse" || fail "qse-tool could not write the test instrument"
    mkdir -p "$XDG_CONFIG_HOME/Quillon Sampler Player"
    cat >"$XDG_CONFIG_HOME/Quillon Sampler Player/pluginsettings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Orvane Studio-VST:KELDA-TRACE-V.01.instruments" val="$1"/>
</PROPERTIES>
XML
}

shown() { grep "^QSP-DAW: $2 " "$1" | tail -1 | cut -d' ' -f3-; }

note "new session: the controls Ardour shows, Gain after the instrument's load"
make_library "$work/library" 440
before_ardour_run=fresh_session run_ardour "$work/create.log" "QSP-DAW: saved" lv2-properties.lua create "$work/session"
note "Ardour shows: $(shown "$work/create.log" controls | awk '{ print $1 " control ports, " $2 " property controls" }')"
expect_equal "control ports and property controls" "2 93" "$(shown "$work/create.log" controls)"
note "Gain shown after the instrument's load (the instrument plays at -12 dB): $(shown "$work/create.log" gain)"

note "session reopened (the library now offers another instrument): state restored, Gain automated, exported"
make_library "$work/other-library" 330
run_ardour "$work/reload.log" "QSP-DAW: exported $work/automated.wav" \
    lv2-properties.lua reload "$work/session" "$work/automated.wav"
note "Gain shown after the restore: $(shown "$work/reload.log" gain)"

rms() { sox -V1 "$work/automated.wav" -n remix 1 trim "$1" "$2" stat 2>&1 | awk '/^RMS +amplitude/ { print $NF }'; }
first="$(rms 0.35 0.8)" second="$(rms 1.85 0.8)"
note "first note (Gain -60 dB) RMS $first, second note (Gain 0 dB) RMS $second"
# The sine's RMS is 0.354 and velocity 100 of 127 gives -3.4 dB: 0.24 at 0 dB.
awk -v a="$first" 'BEGIN { exit ! (a < 0.001) }' || fail "the first note is heard at $first: the automation did not reach the plug-in"
awk -v a="$second" 'BEGIN { exit ! (a > 0.20 && a < 0.28) }' || fail "the second note is heard at $second, not at 0 dB"
echo "PASS: Ardour shows the 93 LV2 properties and automates them"
