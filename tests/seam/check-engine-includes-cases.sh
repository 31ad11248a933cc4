#!/usr/bin/env bash
# The include check on a small made-up tree: which includes it lets through and
# which it reports. Usage: check-engine-includes-cases.sh <check script>
set -euo pipefail
check="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/engine" "$tree/gui" "$tree/processor" "$tree/tests/engine" "$tree/tools/stream-stress" "$tree/effects"
printf '[seam]\nMInstrument.h\n\n[tests]\nMInstrumentTestAccess.h\n' > "$tree/engine/seam-headers.txt"
# file | included header | reported?
cases=(
    "gui/Seam.cpp|MInstrument.h|no"
    "gui/Voice.cpp|MVoice.h|yes"
    "processor/Access.cpp|MInstrumentTestAccess.h|yes"
    "tests/engine/Access.cpp|MInstrumentTestAccess.h|no"
    "tests/engine/Voice.cpp|MVoice.h|yes"
    "tools/stream-stress/Access.cpp|MInstrumentTestAccess.h|no"
    "effects/Inside.cpp|MVoice.h|no"
    "engine/Inside.cpp|MVoice.h|no"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file header _ <<< "$c"
    printf '#include <vector>\n  #include "engine/%s"\n' "$header" > "$tree/$file"
done

set +e
report=$("$check" "$tree" 2>&1)
status=$?
set -e

failed=0
if [ "$status" -ne 1 ]; then
    echo "the check exited $status, not 1, on a tree with includes outside the seam"
    failed=1
fi
for c in "${cases[@]}"; do
    IFS='|' read -r file header reported <<< "$c"
    if grep -qF "$file:2: includes engine/$header" <<< "$report"; then said=yes; else said=no; fi
    if [ "$said" != "$reported" ]; then
        echo "$file including engine/$header: reported $said, expected $reported"
        failed=1
    fi
done
echo "$report"
exit "$failed"
