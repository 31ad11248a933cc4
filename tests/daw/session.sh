#!/usr/bin/env bash
# A project's life in Ardour for one plug-in format: a MIDI track with our
# instrument (its library holding a test instrument), a fixed note sequence,
# save, export; then the session reopened while the library offers another
# instrument, and exported again. The state saved in the project must bring back
# the test instrument: both renders sound the sequence at its pitches and are
# identical sample for sample. In VST 2.4 and VST3 Ardour also turns the "Gain"
# host parameter to -6 dB before saving, and the renders are heard at that gain;
# the LV2 build's parameters are LV2 patch properties, which Ardour 7.3 shows as
# property controls (lv2-properties.sh automates one), so that one plays at the
# instrument's own gain here.
# usage: session.sh <work folder> <lv2|vst3|vst2> <plug-in: LV2 folder, VST3 bundle or VST 2.4 module> <qse-tool>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools sox

work="$1" format="$2" plugin="$3" qse_tool="$4"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"
add_session_scripts

# make_instrument <folder> <frequency>: a library folder with one instrument, a
# 3-second sine of that frequency played at its pitch by key 69. Its gain, -12 dB,
# is not the host parameter's default (0 dB): a host that sent the plug-in's
# parameter values over the instrument's own (after a load or a restore) would be
# heard.
make_instrument() {
    mkdir -p "$1"
    sox -D -n -r 48000 -b 16 -c 1 "$1/sine.wav" synth 3 sine "$2" gain -6
    cat >"$1/sine.json" <<EOF
{ "name": "Sine $2", "vendor": "Brantwell", "parameters": { "gainDb": -12 },
  "groups": [ { "name": "Sine", "parameters": { "active": 1 },
                "samples": [ { "file": "sine.wav", "parameters": { "rootKey": 69 } } ] } ] }
EOF
    "$qse_tool" create "$1/sine.json" "$1/Sine $2.qse" || fail "qse-tool could not write the test instrument"
}

# use_library <folder>: the library folder every new plug-in instance scans.
use_library() {
    mkdir -p "$XDG_CONFIG_HOME/Quillon Sampler Player"
    cat >"$XDG_CONFIG_HOME/Quillon Sampler Player/pluginsettings.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="Orvane Studio-VST:KELDA-TRACE-V.01.instruments" val="$1"/>
</PROPERTIES>
EOF
}

make_instrument "$work/library" 440
make_instrument "$work/other-library" 330

case "$format" in
    lv2) export LV2_PATH="$plugin:/usr/lib/lv2" ;;
    vst3) export VST3_PATH="$(dirname "$plugin")"
          scan_vst3 "$plugin" >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "the VST3 scanner failed"; } ;;
    vst2) export LXVST_PATH="$(dirname "$plugin")"
          scan_vst2 "$plugin" >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "the VST 2.4 scanner failed"; } ;;
    *) fail "unknown format $format" ;;
esac

note "$format: new session, save, export"
use_library "$work/library"
# The level of each note: the sine's RMS is 0.354 and velocity 100 of 127 gives
# -3.4 dB; at the instrument's -12 dB that is 0.060, at 0 dB (the parameter's
# default, were it sent over the instrument's gain) 0.24.
if [ "$format" = lv2 ]; then host_gain=() level=0.060; else host_gain=(gain=-6) level=0.120; fi
before_ardour_run=fresh_session run_ardour "$work/create.log" "QSP-DAW: exported $work/first.wav" \
    session.lua create "$format" "$work/session" "$work/first.wav" "${host_gain[@]}"
expect_marker "$work/create.log" "QSP-DAW: saved"

note "$format: session reopened, export"
use_library "$work/other-library"
run_ardour "$work/reload.log" "QSP-DAW: exported $work/second.wav" \
    session.lua reload "$format" "$work/session" "$work/second.wav"

# stat <file> <start s> <length s> <field>: sox's statistics of the left channel.
stat() { sox -V1 "$1" -n remix 1 trim "$2" "$3" stat 2>&1 | awk -v field="$4" 'index($0, field) == 1 { print $NF }'; }
# within <value> <low> <high>
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }

# check_render <wav> <RMS of each note>. The note sequence (qsp_note_sequence.lua):
# keys 69, 81 and 76 for one second each from 0.25 s, 1.75 s and 3.25 s; the
# instrument plays key 69 at the sine's own frequency, with a release of 100 ms.
# Each note is measured from 0.1 s after its start for 0.8 s.
check_render() {
    local wav="$1" level="$2" start key from frequency expected rms
    [ -s "$wav" ] || fail "no export at $wav"
    expect_equal "$wav sample rate" 48000 "$(soxi -V1 -r "$wav")"
    expect_equal "$wav length" 240000 "$(soxi -V1 -s "$wav")"
    for note in "0.25 69" "1.75 81" "3.25 76"; do
        read -r start key <<<"$note"
        from=$(awk -v s="$start" 'BEGIN { print s + 0.1 }')
        rms=$(stat "$wav" "$from" 0.8 "RMS     amplitude")
        within "$rms" "$(awk -v l="$level" 'BEGIN { print l * 0.9 }')" "$(awk -v l="$level" 'BEGIN { print l * 1.1 }')" ||
            fail "$wav plays key $key at RMS $rms, not about $level"
        expected=$(awk -v k="$key" 'BEGIN { printf "%.2f", 440 * 2 ^ ((k - 69) / 12) }')
        frequency=$(stat "$wav" "$from" 0.8 "Rough   frequency")
        within "$frequency" "$(awk -v f="$expected" 'BEGIN { print f * 0.99 }')" "$(awk -v f="$expected" 'BEGIN { print f * 1.01 }')" ||
            fail "$wav plays key $key at $frequency Hz instead of $expected Hz"
        echo "   $(basename "$wav"): key $key at $frequency Hz, RMS $rms"
    done
    # The first note starts on its sample: 12000 holds the sine's first frame, 0.
    expect_equal "$wav: first sound at sample" 12001 "$(sox -V1 "$wav" -t f32 - remix 1 | od -An -v -f -w4 |
        awk '!found && $1 != 0 { found = NR - 1 } END { print found }')"
    # Released, it ends: silence before the second note.
    within "$(stat "$wav" 1.45 0.25 "Maximum amplitude")" 0 0.001 || fail "$wav: the first note does not end"
}

note "$format: the renders"
check_render "$work/first.wav" "$level"
check_render "$work/second.wav" "$level"
sox -V1 "$work/first.wav" -t f32 "$work/first.f32"
sox -V1 "$work/second.wav" -t f32 "$work/second.f32"
cmp -s "$work/first.f32" "$work/second.f32" ||
    fail "the reopened session renders differently: $(sox -V1 -m -v 1 "$work/first.wav" -v -1 "$work/second.wav" -n stat 2>&1 | grep 'Maximum amplitude')"

echo "PASS: $format in Ardour: the saved project brings back its instrument and renders the same"
