#!/usr/bin/env bash
# The LV2 bundle's metadata: an absolute URI that does not move with the bundle,
# the ports and port groups of an instrument with 16 stereo outputs, its 93
# parameters, and only the validator errors listed below.
# usage: lv2-metadata.sh <work folder> <KELDA-TRACE-V.01.lv2 bundle> <plug-in URI>
set -euo pipefail
source "$(dirname "$0")/daw-common.sh"
require_tools lv2ls lv2info lv2_validate sord_validate sordi

work="$1" bundle="$2" uri="$3"
rm -rf "$work" && mkdir -p "$work"

lv2="http://lv2plug.in/ns/lv2core#"
pg="http://lv2plug.in/ns/ext/port-groups#"
rdf_type="http://www.w3.org/1999/02/22-rdf-syntax-ns#type"

note "URI"
[[ "$uri" =~ ^https?://[^/]+/ ]] || fail "the plug-in URI '$uri' is not absolute"
listed() { LV2_PATH="$1" lv2ls; }
expect_equal "URI of the built bundle" "$uri" "$(listed "$(dirname "$bundle")")"
# Copied elsewhere under another folder name, the bundle keeps its URI.
mkdir -p "$work/elsewhere"
cp -r "$bundle" "$work/elsewhere/renamed.lv2"
expect_equal "URI of the moved bundle" "$uri" "$(listed "$work/elsewhere")"
! grep -l "file:\|$(dirname "$bundle")" "$bundle"/*.ttl || fail "the bundle's metadata names files by absolute path"

note "lv2info"
LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" lv2info "$uri" >"$work/lv2info.txt"
info() { grep -m1 "^	$1:" "$work/lv2info.txt" | cut -d: -f2- | sed 's/^ *//'; }
expect_equal "name" "KELDA-TRACE-V.01" "$(info Name)"
expect_equal "class" "Instrument Plugin" "$(info Class)"
expect_equal "author" "Orvane Studio-VST" "$(info Author)"
expect_equal "ports" 37 "$(grep -c '^	Port [0-9]*:' "$work/lv2info.txt")"

note "ports and port groups"
sordi -o ntriples "$bundle/dsp.ttl" >"$work/dsp.nt" 2>"$work/sordi.txt" || true
[ ! -s "$work/sordi.txt" ] || { cat "$work/sordi.txt"; fail "dsp.ttl does not parse"; }
plugin="<$uri>"
group() { echo "<$uri:output_group_$1>"; }
# objects <subject> <predicate URI>: the sorted objects, one line.
objects() { grep -F "$1 <$2> " "$work/dsp.nt" | cut -d' ' -f3- | sed 's/ \.$//' | sort | paste -sd' '; }
port() { grep -F "<${lv2}index> \"$1\"^^" "$work/dsp.nt" | cut -d' ' -f1; }

expect_equal "main output" "$(group 1)" "$(objects "$plugin" "${pg}mainOutput")"
for k in $(seq 1 16); do
    name="Main"; [ "$k" -gt 1 ] && name="Aux $((k - 1))"
    expect_equal "group $k type" "<${pg}OutputGroup>" "$(objects "$(group "$k")" "$rdf_type")"
    expect_equal "group $k name" "\"$name\"" "$(objects "$(group "$k")" "${lv2}name")"
done
for i in $(seq 0 31); do
    node=$(port "$i")
    [ -n "$node" ] || fail "no port $i"
    side=left; [ $((i % 2)) = 1 ] && side=right
    expect_equal "port $i types" "<${lv2}AudioPort> <${lv2}OutputPort>" "$(objects "$node" "$rdf_type")"
    expect_equal "port $i symbol" "\"audio_out_$((i + 1))\"" "$(objects "$node" "${lv2}symbol")"
    expect_equal "port $i group" "$(group $((i / 2 + 1)))" "$(objects "$node" "${pg}group")"
    expect_equal "port $i designation" "<${pg}$side>" "$(objects "$node" "${lv2}designation")"
done
midi=$(port 32)
expect_equal "port 32 types" "<http://lv2plug.in/ns/ext/atom#AtomPort> <${lv2}InputPort>" "$(objects "$midi" "$rdf_type")"
objects "$midi" "http://lv2plug.in/ns/ext/atom#supports" | grep -qF "<http://lv2plug.in/ns/ext/midi#MidiEvent>" ||
    fail "port 32 does not take MIDI events"
[ "$(grep -cF "<${lv2}AudioPort>" "$work/dsp.nt")" = 32 ] || fail "the plug-in has audio ports besides its 32 outputs"
# Each host parameter is a name of its own (the wrapper's escaping once gave many one name).
expect_equal "distinct host parameters" 93 \
    "$(grep -F "<$rdf_type> <${lv2}Parameter>" "$work/dsp.nt" | cut -d' ' -f1 | sort -u | wc -l)"

note "parameters"
# The 93 host parameters are LV2 parameters the plug-in writes and reads through
# patch messages, named after their IDs ("p" before the code, "_" for the space of
# a group parameter's ID): hosts store automation under these URIs.
expected_parameters=$( { printf 'p%s\n' 2 3 1 10 4 5 200 400 401 402 201 405 406 407 202 409 408 410 203 411 412 413 414
                         for group in $(seq 0 9); do printf "p${group}_%s\n" 100 106 107 101 102 103 104; done; } |
                       sed "s|.*|<$uri:&>|" | sort | paste -sd' ')
expect_equal "parameters" "$expected_parameters" "$(objects "$plugin" "http://lv2plug.in/ns/ext/patch#writable")"
expect_equal "parameter p2" '"Gain"' "$(objects "<$uri:p2>" "http://www.w3.org/2000/01/rdf-schema#label")"
expect_equal "parameter p9_104" '"Group 10 Release"' "$(objects "<$uri:p9_104>" "http://www.w3.org/2000/01/rdf-schema#label")"

note "lv2_validate"
# What remains comes from the metadata JUCE 7.0.5 writes and is understood:
# - doap:maintainer and doap:release on the plug-in: the validator wants a
#   doap:Project there, while LV2 plug-ins conventionally carry both;
# - the UI lists ui:noUserResize under lv2:extensionData (it is a feature) and
#   opts:interface under lv2:optionalFeature (it is extension data); hosts
#   ignore entries they do not know in either list.
# - every host parameter (an lv2:Parameter) names its parameter group with
#   pg:group, and the four switches carry lv2:portProperty enumeration and
#   toggled: both properties are declared for ports, and hosts read them on
#   parameters as JUCE writes them. Those 93 + 8 lines are counted, not listed.
# JUCE also writes an empty foaf:mbox <> (no company e-mail is set): lilv reads it
# as the URI of dsp.ttl (lv2info shows that as the author's e-mail), and a reader
# given the file without its base URI stops there; the validator does not flag it.
expected_errors=$(cat <<EOF
error: Subject not in domain <http://usefulinc.com/ns/doap#Project> $uri http://usefulinc.com/ns/doap#maintainer
error: Subject not in domain <http://usefulinc.com/ns/doap#Project> $uri http://usefulinc.com/ns/doap#release
error: Object not in range <${lv2}ExtensionData> $uri:UI ${lv2}extensionData http://lv2plug.in/ns/extensions/ui#noUserResize
error: Object not in range <${lv2}Feature> $uri:UI ${lv2}optionalFeature http://lv2plug.in/ns/ext/options#interface
EOF
)
lv2_validate "$bundle"/*.ttl >"$work/validate.txt" 2>&1 || true
grep -q "^Found [0-9]* errors among" "$work/validate.txt" || { cat "$work/validate.txt"; fail "lv2_validate did not run"; }
# One line per error: its message and the named nodes, without blank-node ids.
found_errors=$(awk '/^error:/ { if (e) print e; e = $0; next }
                    /^Found/ { if (e) print e; e = "" ; next }
                    e && NF && $1 !~ /^b[0-9]+$/ { e = e " " $1 }
                    END { if (e) print e }' "$work/validate.txt")
parameter_property="^error: Subject not in domain <${lv2}Port> $uri:p[0-9_]+ "
parameter_groups=$(grep -cE "$parameter_property${pg}group $uri:paramgroup_[A-Za-z0-9_]+\$" <<<"$found_errors" || true)
parameter_switches=$(grep -cE "$parameter_property${lv2}portProperty ${lv2}(enumeration|toggled)\$" <<<"$found_errors" || true)
expect_equal "parameters with their group" 93 "$parameter_groups"
expect_equal "switch properties of parameters" 8 "$parameter_switches"
found_errors=$(grep -vE "$parameter_property(${pg}group|${lv2}portProperty) " <<<"$found_errors" || true)
expect_equal "lv2_validate errors" "$(sort <<<"$expected_errors")" "$(sort <<<"$found_errors")"

echo "PASS: LV2 metadata of $uri"
