ardour {
    ["type"]    = "dsp",
    name        = "QSP Note Sequence",
    category    = "Utility",
    license     = "MIT",
    author      = "Brantwell",
    description = [[Plays a fixed note sequence, timed by the transport position, so that every export of a session renders the same notes.]]
}

-- Seconds, key, velocity, length in seconds.
local sequence = {
    { 0.25, 69, 100, 1.0 },
    { 1.75, 81, 100, 1.0 },
    { 3.25, 76, 100, 1.0 },
}

local events = {}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_init (rate)
    for _, note in ipairs (sequence) do
        local on = math.floor (note[1] * rate + 0.5)
        local off = math.floor ((note[1] + note[4]) * rate + 0.5)
        table.insert (events, { on, { 0x90, note[2], note[3] } })
        table.insert (events, { off, { 0x80, note[2], 0 } })
    end
    table.sort (events, function (a, b) return a[1] < b[1] end)
end

function dsp_run (_, _, n_samples)
    local count = 0
    if Session:transport_rolling () then
        local start = Session:transport_sample ()
        for _, event in ipairs (events) do
            local at = event[1] - start
            if at >= 0 and at < n_samples then
                count = count + 1
                midiout[count] = { time = at + 1, data = event[2] }
            end
        end
    end
end
