#!/usr/bin/env bash
# Lists every engine header included outside the engine and fails on any that the
# seam's list (engine/seam-headers.txt) does not allow there.
# Usage: check-engine-includes.sh <source tree> [<list>]
set -euo pipefail
root="$1"
list="${2:-$root/engine/seam-headers.txt}"

# The engine's own folders include each other freely.
engine_side='^(engine|sound|effects|fftconvolver)/'
# Tests, benchmarks, fuzz targets and the tools built with the test support may
# also include the [tests] headers.
test_side='^(tests|benchmarks|fuzz|tools/stream-stress)/'

section_of() {
    awk -v want="$1" '/^\[/ { in_section = ($0 == "[" want "]"); next }
                      in_section && NF && $1 !~ /^#/ { print $1 }' "$list"
}
mapfile -t seam < <(section_of seam)
mapfile -t tests < <(section_of tests)
if [ "${#seam[@]}" -eq 0 ]; then
    echo "no [seam] headers in $list" >&2
    exit 2
fi

allowed() {
    local header="$1" file="$2" name
    for name in "${seam[@]}"; do [ "$header" = "$name" ] && return 0; done
    if [[ "$file" =~ $test_side ]]; then
        for name in "${tests[@]}"; do [ "$header" = "$name" ] && return 0; done
    fi
    return 1
}

failures=0
count=0
cd "$root"
while IFS=: read -r file line text; do
    file="${file#./}"
    [[ "$file" =~ $engine_side ]] && continue
    header=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*[<"](\.\.\/)*engine\/([^">]+)[">].*/\2/' <<< "$text")
    count=$((count + 1))
    if ! allowed "$header" "$file"; then
        echo "$file:$line: includes engine/$header, which is not part of the engine's seam" >&2
        failures=$((failures + 1))
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*engine/' \
             --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.cc' \
             --exclude-dir=build --exclude-dir='build-*' --exclude-dir=.git . || true)

echo "$count includes of engine headers outside the engine, $failures outside the seam"
[ "$failures" -eq 0 ]
