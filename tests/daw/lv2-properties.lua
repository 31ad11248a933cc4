-- Our LV2 build's parameters in headless Ardour, where JUCE publishes them as LV2
-- patch properties and Ardour shows them as property controls.
--   create <session folder>: a new session with a MIDI track playing our note
--       sequence into the LV2 instrument; once the instrument has loaded, prints
--       what Ardour shows of the plug-in's controls and the value of its "Gain"
--       property, and saves.
--   reload <session folder> <export.wav>: opens the saved session, prints the
--       controls and "Gain" again, puts an automation lane on "Gain" (-60 dB until
--       1.4 s, then 0 dB from 1.5 s) and exports.
-- Prints "QSP-DAW: controls <control ports> <property controls>",
-- "QSP-DAW: gain <dB>", "QSP-DAW: saved" and "QSP-DAW: exported <file>".
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
dofile (here .. "daw-session.lua")

local mode, folder, wav = arg[1], arg[2], arg[3]
local name = "lv2props"
local gain_property = "property-https://www.brantwell.com/plugins/quillon-sampler-player:p2"
local export_preset = "211de512-0899-4ca3-8e4a-2cac4c93eb8a" -- export/qsp-float-wav.preset

start_dummy_engine ()
local track
if mode == "create" then
    assert (create_session (folder, name, 48000), "no session")
    track = add_instrument_track ("lv2")
    local sequence = ARDOUR.LuaAPI.new_luaproc (Session, "QSP Note Sequence")
    assert (not sequence:isnil (), "the note sequence script is missing from the user's scripts")
    assert (track:add_processor_by_index (sequence, 0, nil, true) == 0, "the note sequence does not fit before the instrument")
else
    assert (load_session (folder, name), "the saved session does not open")
    track = Session:route_by_name ("lv2"):to_track ()
end

-- The plug-in loads its instrument on its own thread, then tells the host its values.
ARDOUR.LuaAPI.usleep (1500000)

local automatable = track:the_instrument ():to_insert ():to_automatable ()
local gain, ports, properties = nil, 0, 0
for parameter in automatable:all_automatable_params ():iter () do
    local control = automatable:automation_control (parameter, false)
    -- Ardour names the controls of LV2 properties "property-" and the property's URI.
    if control:name ():find ("^property%-") then
        properties = properties + 1
        if control:name () == gain_property then gain = control end
    else
        ports = ports + 1
    end
end
print (string.format ("QSP-DAW: controls %d %d", ports, properties))
assert (gain, "Ardour shows no Gain property")
print (string.format ("QSP-DAW: gain %.2f", gain:get_value ()))

if mode == "create" then
    assert (Session:save_state ("", false, false, false, false, false) == 0, "the session was not saved")
    print ("QSP-DAW: saved")
    close_session ()
    return
end

local list = gain:alist ()
local rate = Session:nominal_sample_rate ()
list:add (Temporal.timepos_t (0), -60, false, false)
list:add (Temporal.timepos_t (math.floor (1.4 * rate)), -60, false, false)
list:add (Temporal.timepos_t (math.floor (1.5 * rate)), 0, false, false)
gain:set_automation_state (ARDOUR.AutoState.Play)

local export = Session:simple_export ()
export:set_folder (wav:match ("^(.*)/"))
export:set_name (wav:match ("([^/]*)%.wav$"))
export:set_range (0, 5 * Session:nominal_sample_rate ())
assert (export:set_preset (export_preset), "Ardour does not have our export format")
assert (export:check_outputs (), "nothing to export")
assert (export:run_export (), "the export failed")
ARDOUR.LuaAPI.usleep (1000000) -- Ardour tears the export down on its own thread
print ("QSP-DAW: exported " .. wav)
close_session ()
