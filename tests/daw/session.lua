-- One headless Ardour run of the session test.
--   create <format> <session folder> <export.wav> [gain=<dB>]: a new session with a
--       MIDI track playing our note sequence into the instrument, whose "Gain" host
--       parameter Ardour sets when a gain is given; saves, then exports.
--       (key=value: Ardour's own option parser would take "-6" for an option.)
--   reload <format> <session folder> <export.wav>: opens the saved session and exports.
-- Prints "QSP-DAW: saved" and "QSP-DAW: exported <file>" when that work is done.
-- Saving comes first: Ardour 7.3 headless may corrupt its heap tearing an export
-- down, and a save after that can crash.
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
dofile (here .. "daw-session.lua")

local mode, format, folder, wav = arg[1], arg[2], arg[3], arg[4]
local gain = tonumber ((arg[5] or ""):match ("^gain=(.*)$"))
local name = "daw"
local seconds = 5
local export_preset = "211de512-0899-4ca3-8e4a-2cac4c93eb8a" -- export/qsp-float-wav.preset

start_dummy_engine ()
if mode == "create" then
    assert (create_session (folder, name, 48000), "no session")
    local track = add_instrument_track (format)
    local sequence = ARDOUR.LuaAPI.new_luaproc (Session, "QSP Note Sequence")
    assert (not sequence:isnil (), "the note sequence script is missing from the user's scripts")
    assert (track:add_processor_by_index (sequence, 0, nil, true) == 0, "the note sequence does not fit before the instrument")
else
    assert (load_session (folder, name), "the saved session does not open")
end

-- The plug-in loads its instrument on its own thread; that takes milliseconds here.
ARDOUR.LuaAPI.usleep (1500000)

if gain then
    -- Host parameter 0 is "Gain", -60 to 6 dB; Ardour sets VST parameters normalised.
    local instrument = Session:route_by_name (format):to_track ():the_instrument ()
    assert (ARDOUR.LuaAPI.set_processor_param (instrument, 0, (gain + 60) / 66), "Ardour cannot set the Gain parameter")
end

if mode == "create" then
    assert (Session:save_state ("", false, false, false, false, false) == 0, "the session was not saved")
    print ("QSP-DAW: saved")
end

local export = Session:simple_export ()
export:set_folder (wav:match ("^(.*)/"))
export:set_name (wav:match ("([^/]*)%.wav$"))
export:set_range (0, seconds * Session:nominal_sample_rate ())
assert (export:set_preset (export_preset), "Ardour does not have our export format")
assert (export:check_outputs (), "nothing to export")
assert (export:run_export (), "the export failed")
-- run_export returns while Ardour's process thread still tears the export down;
-- touching the session (or freeing the export object) before it is done corrupts
-- Ardour's heap. The object stays referenced until the process ends.
ARDOUR.LuaAPI.usleep (1000000)
print ("QSP-DAW: exported " .. wav)
close_session ()
