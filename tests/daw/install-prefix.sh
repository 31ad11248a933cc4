#!/usr/bin/env bash
# `cmake --install --prefix` to a folder that is not a home folder gives the system
# layout (lib/vst, lib/vst3, lib/lv2, bin) with each format's demo library beside
# it; Ardour finds all three formats there and the installed qsp-render plays the
# demo instrument installed beside it.
# usage: install-prefix.sh <work folder> <build folder> <LV2 plug-in URI>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools lv2info

work="$1" build="$2" uri="$3"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"
prefix="$work/prefix"

note "cmake --install --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
expect_system_layout "$prefix"

note "the installed qsp-render"
expect_installed_render "$prefix/bin"

note "Ardour finds the installed plug-ins"
expect_ardour_finds "$prefix" "$uri"

echo "PASS: cmake --install --prefix puts every format, program and demo library in the system layout, where Ardour finds them"
