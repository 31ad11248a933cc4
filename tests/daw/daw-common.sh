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

# Runs one of our Lua session scripts in headless Ardour; output goes to $log.
# Ardour's exit status is not the verdict: it can abort while tearing a session
# down after the work is done, so callers look for the script's printed marker.
run_ardour() {
    local log="$1"; shift
    timeout 300 ardour7-lua "$daw_here/$1" "${@:2}" >"$log" 2>&1 || true
}

expect_marker() {
    local log="$1" marker="$2"
    grep -q "^$marker" "$log" || { sed 's/^/    ardour: /' "$log" | grep -v 'new MIDI buffer' >&2; fail "Ardour did not print '$marker'"; }
}

# Ardour's own scanners index VST plug-ins into its cache, as its plug-in
# manager does before a plug-in can be used.
scan_vst2() { LD_LIBRARY_PATH="$daw_lib" "$daw_lib/ardour-vst-scanner" -f "$1"; }
scan_vst3() { LD_LIBRARY_PATH="$daw_lib" "$daw_lib/ardour-vst3-scanner" -f "$1"; }

# expect_equal <what> <expected> <actual>
expect_equal() {
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
