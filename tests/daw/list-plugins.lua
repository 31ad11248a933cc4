-- Prints what Ardour's plug-in manager knows about our plug-in, one tab-separated
-- line per format, and the names Ardour shows for its outputs.
-- arg[1]: a folder for a throw-away session (the manager lives in a session).
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
dofile (here .. "daw-session.lua")

start_dummy_engine ()
assert (create_session (arg[1], "plugins", 48000), "no session")
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
    if p.creator == "Orvane Studio-VST" then
        print (string.format ("plugin\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%s",
            format_name (p.type), p.name, p.creator, p.category, tostring (p:is_instrument ()),
            p.n_inputs:n_audio (), p.n_outputs:n_audio (), p.n_inputs:n_midi (), p.n_outputs:n_midi (), p.path))
    end
end

-- The names Ardour gives the instrument's 32 outputs once it is on a track.
for _, format in ipairs ({ "lv2", "vst3", "vst2" }) do
    local plugin = add_instrument_track (format):the_instrument ():to_insert ():plugin (0)
    local names, groups = {}, {}
    for i = 0, 31 do
        local port = plugin:describe_io_port (ARDOUR.DataType ("audio"), false, i)
        table.insert (names, port.name)
        table.insert (groups, port.group_name)
    end
    print ("outputs\t" .. format .. "\t" .. table.concat (names, ";"))
    print ("groups\t" .. format .. "\t" .. table.concat (groups, ";"))
end
print ("QSP-DAW: plug-ins listed")
close_session ()
