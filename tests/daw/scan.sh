#!/usr/bin/env bash
# Ardour's scanners and plug-in manager see an instrument with one MIDI input and
# 32 audio outputs, named as the plug-in reports itself, in all three formats.
# usage: scan.sh <work folder> <VST2 .so> <VST3 bundle> <folder holding the LV2 bundle>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools

work="$1" vst2="$2" vst3="$3" lv2_folder="$4"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"

# attribute <file> <element> <attribute>: the value in Ardour's cache XML.
attribute() {
    grep -o "<$2 [^>]*>" "$1" | grep -o " $3=\"[^\"]*\"" | head -n 1 | cut -d'"' -f2
}

# expect_attributes <cache file> <element> name=value...
expect_attributes() {
    local file="$1" element="$2" pair
    shift 2
    for pair in "$@"; do
        expect_equal "$element ${pair%%=*}" "${pair#*=}" "$(attribute "$file" "$element" "${pair%%=*}")"
    done
}

note "VST 2.4: ardour-vst-scanner"
scan_vst2 "$vst2" >"$work/vst2-scan.log" 2>&1 || { cat "$work/vst2-scan.log"; fail "the VST 2.4 scanner failed"; }
cache=$(ls "$XDG_CACHE_HOME"/ardour7/vst/*.v2i 2>/dev/null | head -n 1)
[ -n "$cache" ] || { cat "$work/vst2-scan.log"; fail "the VST 2.4 scanner wrote no cache file"; }
# The unique ID is 0x4E603966.
expect_attributes "$cache" VST2Info id=1314928998 name=KELDA-TRACE-V.01 "creator=Orvane Studio-VST" \
    category=Instrument is_instrument=1 n_inputs=0 n_outputs=32 n_midi_inputs=1 n_midi_outputs=0 \
    can_process_replace=1 has_editor=1

note "VST3: ardour-vst3-scanner"
scan_vst3 "$vst3" >"$work/vst3-scan.log" 2>&1 || { cat "$work/vst3-scan.log"; fail "the VST3 scanner failed"; }
cache=$(ls "$XDG_CACHE_HOME"/ardour7/vst/*.v3i 2>/dev/null | head -n 1)
[ -n "$cache" ] || { cat "$work/vst3-scan.log"; fail "the VST3 scanner wrote no cache file"; }
expect_attributes "$cache" VST3Info name=KELDA-TRACE-V.01 "vendor=Orvane Studio-VST" "category=Instrument|Synth" \
    version=2.10.1 n_inputs=0 n_outputs=32 n_aux_inputs=0 n_aux_outputs=0 n_midi_inputs=1 n_midi_outputs=0
[ "$(grep -c '<VST3Info ' "$cache")" = 1 ] || fail "the VST3 module offers more than one plug-in class"

note "Ardour's plug-in manager: LV2, VST3 and VST 2.4"
# Ardour needs the LV2 core bundles beside ours to name the class (lv2:InstrumentPlugin).
export LV2_PATH="$lv2_folder:/usr/lib/lv2" LXVST_PATH="$(dirname "$vst2")" VST3_PATH="$(dirname "$vst3")"
before_ardour_run=fresh_session run_ardour "$work/list.log" "QSP-DAW: plug-ins listed" list-plugins.lua "$work/session"
listing() { grep $'^plugin\t' "$work/list.log" | cut -f2-10 | sort; }
expected=$(printf '%s\t' lv2 KELDA-TRACE-V.01 "Orvane Studio-VST" "Instrument Plugin" true 0 32 1; echo 0
           printf '%s\t' vst2 KELDA-TRACE-V.01 "Orvane Studio-VST" "Instrument" true 0 32 1; echo 0
           printf '%s\t' vst3 KELDA-TRACE-V.01 "Orvane Studio-VST" "Instrument|Synth" true 0 32 1; echo 0)
expect_equal "Ardour's plug-in list" "$expected" "$(listing)"

note "Output names on a track"
buses() { echo "Main"; seq -f "Aux %g" 1 15; }
joined() { paste -sd';'; }
numbered() { seq -f "$1 %g" 1 32 | joined; }
tab=$'\t'
shown() { grep "^$1$tab$2$tab" "$work/list.log" | cut -f3; }
# VST3 hosts see the buses by name.
expect_equal "VST3 output names" "$(buses | while read -r bus; do echo "$bus 1"; echo "$bus 2"; done | joined)" \
    "$(shown outputs vst3)"
expect_equal "VST3 output groups" "$(buses | while read -r bus; do echo "$bus"; echo "$bus"; done | joined)" \
    "$(shown groups vst3)"
# LV2: the ports carry pg:group with the bus names as lv2:name (checked by
# lv2-metadata.sh); Ardour 7.3 takes a group's name from rdfs:label only, so it
# shows the port names.
expect_equal "LV2 output names" "$(numbered "Audio Out")" "$(shown outputs lv2)"
# VST 2.4 through FST: the pin-property flags are 0, so Ardour ignores the labels
# and pairs 32 generic outputs itself.
expect_equal "VST 2.4 output names" "$(numbered "Audio Out")" "$(shown outputs vst2)"

echo "PASS: Ardour scans and lists KELDA-TRACE-V.01 as an instrument with 1 MIDI input and 32 outputs (LV2, VST3, VST 2.4)"
