#!/usr/bin/env bash
# scripts/render-demo on a machine that lacks packages, run by a user who is not
# root and has no sudo: it says what to install and that root is needed, fails,
# and builds nothing. (A stub dpkg-query reports every package missing; a stub id
# reports an ordinary user.)
# usage: render-demo-without-root.sh <work folder> <source folder>
set -euo pipefail
work="$1" source="$2"
if command -v sudo >/dev/null; then
    echo "SKIP: this machine has sudo"
    exit 77
fi
rm -rf "$work" && mkdir -p "$work/stubs"
printf '#!/bin/sh\nif [ "$1" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi\n' >"$work/stubs/id"
printf '#!/bin/sh\nexit 1\n' >"$work/stubs/dpkg-query"
chmod +x "$work/stubs/id" "$work/stubs/dpkg-query"

status=0
(cd "$work" && PATH="$work/stubs:$PATH" QSP_BUILD_DIR="$work/build" bash "$source/scripts/render-demo") >"$work/out.txt" 2>&1 || status=$?
cat "$work/out.txt"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -ne 0 ] || fail "render-demo succeeded without its packages"
grep -q "needs root or sudo" "$work/out.txt" || fail "render-demo does not say that installing needs root or sudo"
grep -q "apt-get install g++ cmake" "$work/out.txt" || fail "render-demo does not say what to install"
[ ! -e "$work/build" ] || fail "render-demo built without its packages"
[ ! -e "$work/demo.wav" ] || fail "render-demo wrote demo.wav"
echo "PASS: without root or sudo render-demo says what to install and stops"
