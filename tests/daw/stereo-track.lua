-- Our instrument on a stereo MIDI track with strict I/O, as Ardour makes new
-- tracks: the track keeps two outputs, and Ardour takes the plug-in's first pair
-- (the main bus) for them.
--   <format> <session folder> <export.wav>: plays our note sequence and exports.
-- Prints "QSP-DAW: outputs <plug-in outputs> <track outputs>" and
-- "QSP-DAW: exported <file>".
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
dofile (here .. "daw-session.lua")

local format, folder, wav = arg[1], arg[2], arg[3]
start_dummy_engine ()
assert (create_session (folder, "stereo", 48000), "no session")
local track = add_instrument_track (format)
assert (track:set_strict_io (true), "Ardour refuses strict I/O for the track")
local sequence = ARDOUR.LuaAPI.new_luaproc (Session, "QSP Note Sequence")
assert (not sequence:isnil (), "the note sequence script is missing from the user's scripts")
assert (track:add_processor_by_index (sequence, 0, nil, true) == 0, "the note sequence does not fit before the instrument")
print (string.format ("QSP-DAW: outputs %d %d",
    track:the_instrument ():to_insert ():natural_output_streams ():n_audio (), track:n_outputs ():n_audio ()))

ARDOUR.LuaAPI.usleep (1500000) -- the instrument loads on the plug-in's own thread

local export = Session:simple_export ()
export:set_folder (wav:match ("^(.*)/"))
export:set_name (wav:match ("([^/]*)%.wav$"))
export:set_range (0, 2 * Session:nominal_sample_rate ())
assert (export:set_preset ("211de512-0899-4ca3-8e4a-2cac4c93eb8a"), "Ardour does not have our export format")
assert (export:check_outputs (), "nothing to export")
assert (export:run_export (), "the export failed")
ARDOUR.LuaAPI.usleep (1000000) -- Ardour tears the export down on its own thread
print ("QSP-DAW: exported " .. wav)
close_session ()
