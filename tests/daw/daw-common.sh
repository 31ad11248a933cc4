# Shared by the Ardour tests: finding Ardour, a throw-away user for it, checks.
# Sourced by the test scripts; every test runs in its own work folder.

daw_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
daw_lib=/usr/lib/ardour7
daw_skip=77   # CTest's SKIP_RETURN_CODE for these tests

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

# Skips the test (not a failure) when this machine has no Ardour 7 or lacks a tool.
require_tools() {
    local tool
    if ! command -v ardour7-lua >/dev/null || [ ! -x "$daw_lib/ardour-vst-scanner" ]; then
        echo "SKIP: Ardour 7 is not installed (scripts/install-deps installs the Debian package 'ardour')"
        exit "$daw_skip"
    fi
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: '$tool' is not installed (scripts/install-deps installs it)"; exit "$daw_skip"; }
    done
}

# A fresh user for Ardour and the plug-in in $1: Ardour's configuration (the
# dummy backend shown) and no plug-in search paths from the caller's environment.
make_daw_user() {
    export HOME="$1/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
    unset LV2_PATH VST_PATH LXVST_PATH VST3_PATH
    rm -rf "$HOME"
    mkdir -p "$XDG_CONFIG_HOME/ardour7"
    cp "$daw_here/ardour-config.xml" "$XDG_CONFIG_HOME/ardour7/config"
}

# What Ardour printed, without the lines every headless run prints.
ardour_said() {
    { grep -v -e 'new MIDI buffer' -e 'encoder is not available' -e 'Reasonable Synth for Midi Audition' \
        -e 'direct dispatch of call slot' "$1" || true; } | sed 's/^/     ardour: /'
}

# For session.lua: our note sequence and export format in the user's Ardour folders.
add_session_scripts() {
    mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
    cp "$daw_here/qsp_note_sequence.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
    cp "$daw_here"/export/* "$XDG_CONFIG_HOME/ardour7/export/"
}

# run_ardour <log> <marker> <script> <arguments...>: runs one of our Lua scripts in
# headless Ardour until it prints the marker line. Ardour's exit status is not
# the verdict: it can abort while tearing a session down after the work is done.
# Headless Ardour 7.3 also crashes now and then on its own (its own synth shows
# the same), so a run that dies before its marker is tried again, twice at most;
# each crash is shown. $before_ardour_run, when set, is run before every try.
run_ardour() {
    local log="$1" marker="$2" script="$3" try
    shift 3
    for try in 1 2 3; do
        [ -z "${before_ardour_run:-}" ] || "$before_ardour_run"
        timeout 300 ardour7-lua "$daw_here/$script" "$@" >"$log" 2>&1 || true
        grep -q "^$marker" "$log" && return 0
        echo "-- Ardour ended before '$marker' (try $try of 3):"
        ardour_said "$log" | tail -n 5
    done
    fail "Ardour did not print '$marker'"
}

# For $before_ardour_run: scripts that create their session need a new folder.
fresh_session() { rm -rf "$work/session"; }

expect_marker() {
    local log="$1" marker="$2"
    grep -q "^$marker" "$log" || { ardour_said "$log" >&2; fail "Ardour did not print '$marker'"; }
}

# Ardour's own scanners index VST plug-ins into its cache, as its plug-in
# manager does before a plug-in can be used.
scan_vst2() { LD_LIBRARY_PATH="$daw_lib" "$daw_lib/ardour-vst-scanner" -f "$1"; }
scan_vst3() { LD_LIBRARY_PATH="$daw_lib" "$daw_lib/ardour-vst3-scanner" -f "$1"; }

# expect_equal <what> <expected> <actual>
expect_equal() {
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# expect_ardour_finds <prefix holding lib/vst, lib/vst3 and lib/lv2> <LV2 plug-in URI>:
# Ardour's own scanners index the VST 2.4 and VST3 modules there, its plug-in
# manager lists all three formats from those folders (pointed to as a user points
# Ardour at a folder of the system layout), and lilv finds the LV2 bundle there.
# Needs make_daw_user first; writes its logs into $work.
expect_ardour_finds() {
    local prefix="$1" uri="$2"
    local vst2="$prefix/lib/vst/KELDA-TRACE-V.01.so"
    local vst3="$prefix/lib/vst3/KELDA-TRACE-V.01.vst3"
    local lv2="$prefix/lib/lv2/KELDA-TRACE-V.01.lv2"
    scan_vst2 "$vst2" >"$work/vst2-scan.log" 2>&1 || { cat "$work/vst2-scan.log"; fail "the VST 2.4 scanner failed on $vst2"; }
    scan_vst3 "$vst3" >"$work/vst3-scan.log" 2>&1 || { cat "$work/vst3-scan.log"; fail "the VST3 scanner failed on $vst3"; }
    # Ardour needs the LV2 core bundles of the system beside ours to name the class.
    LV2_PATH="$prefix/lib/lv2:/usr/lib/lv2" LXVST_PATH="$prefix/lib/vst" VST3_PATH="$prefix/lib/vst3" \
    before_ardour_run=fresh_session run_ardour "$work/list.log" "QSP-DAW: plug-ins listed" list-plugins.lua "$work/session"
    found() { grep $'^plugin\t'"$1"$'\t' "$work/list.log" | cut -f11; }
    expect_equal "VST 2.4 module Ardour uses" "$vst2" "$(found vst2)"
    expect_equal "VST3 module Ardour uses" "$vst3/Contents/x86_64-linux/KELDA-TRACE-V.01.so" "$(found vst3)"
    [ -n "$(found lv2)" ] || fail "Ardour does not list the LV2 plug-in from $prefix/lib/lv2"
    LV2_PATH="$prefix/lib/lv2" lv2info "$uri" >"$work/lv2info.txt" || fail "lilv does not find $uri in $prefix/lib/lv2"
    expect_equal "LV2 bundle found" "$lv2/" "$(awk '$1 == "Bundle:" { sub("^file://", "", $2); print $2; exit }' "$work/lv2info.txt")"
}

# expect_system_layout <prefix>: the three formats, the programs and the demo
# library beside each format, below the prefix in the system layout.
expect_system_layout() {
    local prefix="$1" file library demo
    for file in lib/vst/KELDA-TRACE-V.01.so lib/vst3/KELDA-TRACE-V.01.vst3/Contents/x86_64-linux/KELDA-TRACE-V.01.so \
        lib/lv2/KELDA-TRACE-V.01.lv2/manifest.ttl lib/lv2/KELDA-TRACE-V.01.lv2/libKELDA-TRACE-V.01.so \
        bin/KELDA-TRACE-V.01 bin/qsp-render bin/qse-tool; do
        [ -f "$prefix/$file" ] || { find "$prefix" -maxdepth 3 >&2; fail "not installed: $prefix/$file"; }
    done
    for file in bin/KELDA-TRACE-V.01 bin/qsp-render bin/qse-tool; do
        [ -x "$prefix/$file" ] || fail "not executable: $prefix/$file"
    done
    for library in lib/vst/KELDA-TRACE-V.01.instruments lib/vst3/KELDA-TRACE-V.01.vst3/Contents/x86_64-linux/KELDA-TRACE-V.01.instruments \
        lib/lv2/KELDA-TRACE-V.01.lv2/libKELDA-TRACE-V.01.instruments bin/KELDA-TRACE-V.instruments; do
        for demo in DemoElectricPiano.qse DemoMusicBox.qse; do
            [ -f "$prefix/$library/$demo" ] || fail "no demo instrument $prefix/$library/$demo"
        done
    done
    [ ! -e "$prefix/.vst" ] && [ ! -e "$prefix/.vst3" ] && [ ! -e "$prefix/.lv2" ] || fail "hidden per-user folders below $prefix"
}

# expect_installed_render <bin folder>: the installed qsp-render plays the demo
# instrument installed beside it into demo.wav.
expect_installed_render() {
    local bin="$1"
    mkdir -p "$work/render" && (cd "$work/render" && "$bin/qsp-render" --json >"$work/render.json") \
        || fail "the installed qsp-render failed"
    grep -q "\"instrument\": \"$bin/KELDA-TRACE-V.instruments/DemoElectricPiano.qse\"" "$work/render.json" \
        || { cat "$work/render.json"; fail "the installed qsp-render does not play the demo instrument beside it"; }
    [ -s "$work/render/demo.wav" ] || fail "the installed qsp-render wrote no demo.wav"
}
