-- Helpers for our headless Ardour scripts (loaded with dofile).

io.stdout:setvbuf ("line")

function start_dummy_engine ()
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    assert (not backend:isnil (), "Ardour has no dummy backend")
    backend:set_device_name ("Silence")
    assert (AudioEngine:start (false) == 0, "the dummy backend did not start")
end

local format_types = {
    lv2 = ARDOUR.PluginType.LV2,
    vst3 = ARDOUR.PluginType.VST3,
    vst2 = ARDOUR.PluginType.LXVST,
}

function format_name (plugin_type)
    for name, t in pairs (format_types) do
        if t == plugin_type then return name end
    end
    return tostring (plugin_type)
end

function plugin_info (format)
    local t = assert (format_types[format], "unknown plug-in format " .. tostring (format))
    local info = ARDOUR.LuaAPI.new_plugin_info ("KELDA-TRACE-V.01", t)
    assert (not info:isnil (), "Ardour does not know KELDA-TRACE-V.01 as " .. format)
    return info
end

-- A MIDI track named after the format, holding our instrument, with stereo outputs.
-- Not strict I/O: headless Ardour 7.3 often registers a strict-I/O track's ports
-- twice and aborts.
function add_instrument_track (format)
    local midi = ARDOUR.DataType ("midi")
    local audio = ARDOUR.DataType ("audio")
    local tracks = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (audio, 2), false,
        plugin_info (format), nil, nil, 1, format, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
        true, false)
    assert (tracks:size () == 1, "no MIDI track")
    local track = tracks:front ()
    assert (not track:the_instrument ():isnil (), "the track holds no instrument")
    return track
end
