#!/usr/bin/env bash
# `cmake --install` puts the three formats and their demo libraries where
# README.md says (~/.vst, ~/.vst3 and ~/.lv2 below the prefix, each library beside
# its module), and Ardour finds them there through its usual search paths: its LV2
# and VST3 defaults include ~/.lv2 and ~/.vst3; Linux VST 2.4 plug-ins are found
# through LXVST_PATH (Ardour's preference for the same). In Ardour each installed
# format finds its own library and plays its first demo instrument.
# usage: install.sh <work folder> <build folder> <LV2 plug-in URI>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools lv2info sox

work="$1" build="$2" uri="$3"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"

note "cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$HOME" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
vst2="$HOME/.vst/KELDA-TRACE-V.01.so"
vst3="$HOME/.vst3/KELDA-TRACE-V.01.vst3"
lv2="$HOME/.lv2/KELDA-TRACE-V.01.lv2"
for file in "$vst2" "$vst3/Contents/x86_64-linux/KELDA-TRACE-V.01.so" \
    "$lv2/manifest.ttl" "$lv2/dsp.ttl" "$lv2/ui.ttl" "$lv2/libKELDA-TRACE-V.01.so"; do
    [ -f "$file" ] || { find "$HOME" -path "$XDG_CONFIG_HOME" -prune -o -print >&2; fail "not installed: $file"; }
done
for library in "$HOME/.vst/KELDA-TRACE-V.01.instruments" "$vst3/Contents/x86_64-linux/KELDA-TRACE-V.01.instruments" \
    "$lv2/libKELDA-TRACE-V.01.instruments"; do
    for demo in DemoElectricPiano.qse DemoMusicBox.qse; do
        [ -f "$library/$demo" ] || fail "no demo instrument $library/$demo"
    done
done

note "Ardour finds the installed plug-ins"
scan_vst2 "$vst2" >"$work/vst2-scan.log" 2>&1 || { cat "$work/vst2-scan.log"; fail "the VST 2.4 scanner failed"; }
scan_vst3 "$vst3" >"$work/vst3-scan.log" 2>&1 || { cat "$work/vst3-scan.log"; fail "the VST3 scanner failed"; }
export LXVST_PATH="$HOME/.vst"
before_ardour_run=fresh_session run_ardour "$work/list.log" "QSP-DAW: plug-ins listed" list-plugins.lua "$work/session"
found() { grep $'^plugin\t'"$1"$'\t' "$work/list.log" | cut -f11; }
expect_equal "VST 2.4 module Ardour uses" "$vst2" "$(found vst2)"
expect_equal "VST3 module Ardour uses" "$vst3/Contents/x86_64-linux/KELDA-TRACE-V.01.so" "$(found vst3)"
[ -n "$(found lv2)" ] || fail "Ardour does not list the LV2 plug-in"
# Ardour does not report an LV2 path; lilv, which Ardour uses with the same
# default search path, shows where the bundle was found.
lv2info "$uri" >"$work/lv2info.txt"
bundle=$(awk '$1 == "Bundle:" { sub("^file://", "", $2); print $2; exit }' "$work/lv2info.txt")
expect_equal "LV2 bundle found" "$lv2/" "$bundle"

note "each installed format plays its own demo library in Ardour"
add_session_scripts
for format in lv2 vst3 vst2; do
    before_ardour_run=fresh_session run_ardour "$work/$format.log" "QSP-DAW: exported $work/$format.wav" \
        session.lua create "$format" "$work/session" "$work/$format.wav"
    peak=$(sox -V1 "$work/$format.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "$format plays nothing from its demo library (peak $peak)"
done

echo "PASS: cmake --install puts VST 2.4, VST3, LV2 and their demo libraries where Ardour finds and plays them"
