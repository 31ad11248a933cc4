#!/usr/bin/env bash
# The Debian package CPack makes installs below /usr: unpacked into a temporary
# root with dpkg -x, every file lies below root/usr in the system layout, the
# package declares the shared libraries it needs, and Ardour's scanners and plug-in
# manager find all three formats in root/usr/lib.
# usage: package.sh <work folder> <build folder> <LV2 plug-in URI>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools lv2info dpkg-deb dpkg-shlibdeps

work="$1" build="$2" uri="$3"
rm -rf "$work" && mkdir -p "$work"
make_daw_user "$work"

note "cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/quillon-sampler-player_2.10.1_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack made no quillon-sampler-player package"; }
expect_equal "package name" quillon-sampler-player "$(dpkg-deb -f "$deb" Package)"
expect_equal "package version" 2.10.1 "$(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package declares no shared libraries it needs"

note "dpkg -x into a temporary root"
root="$work/root"
dpkg -x "$deb" "$root"
outside=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"
expect_system_layout "$root/usr"

note "the packaged qsp-render"
expect_installed_render "$root/usr/bin"

note "Ardour finds the packaged plug-ins"
expect_ardour_finds "$root/usr" "$uri"

echo "PASS: the Debian package installs every format, program and demo library below /usr, where Ardour finds them"
