#!/usr/bin/env bash
# Memory and CPU of streaming, measured with the render tool, each figure beside
# its reference in the same run (three runs each, medians).
#
#   benchmarks/streaming-figures.sh [reference qsp-render] [core]
#
# Memory: a 1,000-sample streaming instrument at default settings (one-second
# stereo 16-bit WAVs, eight velocity layers per key over the keyboard) loaded and
# played by qsp-render with its demo phrase; the peak memory it prints, against
# the same instrument played by the reference qsp-render (when given).
# The figures are the peak resident size (getrusage's, which qsp-render prints).
# CPU: the same MIDI (two minutes of four-note chords) rendered from one instrument
# with disk streaming on and off; user + system time of the whole process pinned
# to one core, so the streaming thread is counted.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
render="${QSP_RENDER:-$top/build/tools/qsp-render/qsp-render}"
tool="${QSE_TOOL:-$top/build/tools/qse-tool/qse-tool}"
reference="${1:-}"
core="${2:-2}"
work="$(mktemp -d)"
[ -n "${QSP_FIGURES_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'EOF'
import json, math, os, struct, sys, wave

work = sys.argv[1]

tones = {}
def write_wav(path, frames, seed):
    tone = (frames, seed % 37)
    if tone not in tones:
        values = [int(8000 * math.sin(i * 0.01 * (1 + tone[1]))) for i in range(frames)]
        tones[tone] = struct.pack('<%dh' % (2 * frames), *[x for v in values for x in (v, -v)])
    data = tones[tone]
    with wave.open(path, 'wb') as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100); w.writeframes(bytes(data))

def instrument(name, count, frames, layers, streaming):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    samples = []
    for i in range(count):
        key = 21 + (i // layers) % 88
        layer = i % layers
        file = 's%04d.wav' % i
        if not os.path.exists(os.path.join(folder, file)):
            write_wav(os.path.join(folder, file), frames, i)
        low = layer * 128 // layers
        high = (layer + 1) * 128 // layers - 1
        samples.append({'file': file, 'parameters': {'lowKey': key, 'highKey': key, 'rootKey': key,
                                                     'lowVelocity': low, 'highVelocity': high}})
    description = {'name': name, 'groups': [{'name': 'All', 'samples': samples}]}
    if streaming is not None:
        description['parameters'] = {'diskStreamingSetting': 1 if streaming else 0}
    with open(os.path.join(folder, name + '.json'), 'w') as f:
        json.dump(description, f)

# 1,000 one-second samples at default settings (which stream).
instrument('big', 1000, 44100, 8, None)
# 88 four-second samples, streamed and in memory.
instrument('cpu-stream', 88, 4 * 44100, 1, True)
os.makedirs(os.path.join(work, 'cpu-memory'), exist_ok=True)
for f in os.listdir(os.path.join(work, 'cpu-stream')):
    if f.endswith('.wav'):
        os.link(os.path.join(work, 'cpu-stream', f), os.path.join(work, 'cpu-memory', f))
instrument('cpu-memory', 88, 4 * 44100, 1, False)

# Two minutes of four-note chords, a new chord every half second, each held 2 s.
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F)); n >>= 7
    return bytes(out)
events = []
tick = 480  # ticks per beat, 120 BPM: a beat is 0.5 s
for c in range(240):
    root = 28 + (c * 7) % 60
    for k, step in enumerate((0, 4, 7, 12)):
        events.append((c * tick, 0x90, root + step, 70 + 10 * k))
        events.append((c * tick + 4 * tick, 0x80, root + step, 0))
events.sort(key=lambda e: (e[0], e[1] != 0x80))
track = bytearray(); now = 0
for t, status, key, velocity in events:
    track += vlq(t - now) + bytes([status, key, velocity]); now = t
track += vlq(0) + b'\xff\x2f\x00'
with open(os.path.join(work, 'chords.mid'), 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, tick) + b'MTrk' + struct.pack('>I', len(track)) + track)
EOF

for name in big cpu-stream cpu-memory; do
    "$tool" create "$work/$name/$name.json" "$work/$name/$name.qse"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The peak resident size, as qsp-render prints it (getrusage), read the same way for
# a reference build that may not print it.
peak_mib() {
    /usr/bin/time -f '%M' -o "$work/rss" "$1" --instrument "$work/big/big.qse" --out "$work/out.wav" > /dev/null
    awk '{ printf "%.1f\n", $1 / 1024 }' "$work/rss"
}
cpu_seconds() {
    /usr/bin/time -f '%U %S' -o "$work/time" taskset -c "$core" "$render" --instrument "$work/$1/$1.qse" \
        --midi "$work/chords.mid" --out "$work/out.wav" > /dev/null
    awk '{ printf "%.3f\n", $1 + $2 }' "$work/time"
}

for run in 1 2 3; do
    peak_mib "$render" >> "$work/peak-now"
    [ -n "$reference" ] && peak_mib "$reference" >> "$work/peak-ref"
    cpu_seconds cpu-stream >> "$work/cpu-stream.s"
    cpu_seconds cpu-memory >> "$work/cpu-memory.s"
done

now="$(median < "$work/peak-now")"
echo "peak memory, 1,000 streamed samples: $now MiB (runs: $(tr '\n' ' ' < "$work/peak-now"))"
if [ -n "$reference" ]; then
    ref="$(median < "$work/peak-ref")"
    echo "peak memory, reference:              $ref MiB (runs: $(tr '\n' ' ' < "$work/peak-ref"))"
    awk -v a="$now" -v b="$ref" 'BEGIN { printf "memory ratio: %.3f of the reference\n", a / b }'
fi
stream="$(median < "$work/cpu-stream.s")"
memory="$(median < "$work/cpu-memory.s")"
echo "CPU, streaming: $stream s (runs: $(tr '\n' ' ' < "$work/cpu-stream.s"))"
echo "CPU, memory:    $memory s (runs: $(tr '\n' ' ' < "$work/cpu-memory.s"))"
awk -v a="$stream" -v b="$memory" 'BEGIN { printf "CPU ratio: %.3f streaming over memory\n", a / b }'
