// The human-writable JSON description that "qse-tool create" turns into an
// instrument file.
//
// {
//   "embedded": false,                 sample data inside the file, or WAV files beside it
//   "version": 200,                    optional
//   "name": "Piano", "vendor": "Brantwell", "comment": "",
//   "image": "background.png",         optional file, stored as it is
//   "layout": "layout.xml",            optional file; the built-in layout otherwise
//   "list": ["..."],                   optional strings the player skips
//   "parameters": { "polyphonySetting": 64, "panelColour": "0xFF336699", ... },
//   "groups": [ {
//       "name": "Sustain",
//       "parameters": { "active": 1, "lowKey": 21, ... },
//       "samples": [ { "file": "wav/C4.wav", "name": "...", "parameters": { "rootKey": 60, ... } } ]
//   } ]
// }
//
// Parameter names are the block fields ("qse-tool fields" lists them); values are
// numbers, booleans, "0x..." hexadecimal strings or the names of modes
// ("loopMode": "oneShot"). Unset fields keep the defaults
// of a new instrument, a new group, or a sample freshly opened from its WAV file
// (every key and velocity, frames and loop from the file). Files are found relative
// to the description. A sample's stored "name" defaults to its file's path relative
// to the instrument file (referenced samples, where "name" is refused) or to the
// file's name (embedded samples, where samples of one name share one record and
// names of different sounds are made unique). Files may be WAV, FLAC, AIFF or Ogg
// Vorbis; sounds the player does not read as they are become WAV files in a folder
// beside the instrument, or embedded records.
#pragma once

#include "QseAudio.h"
#include "QseWriter.h"

#include <optional>
#include <string>

namespace qse
{
/** Builds the instrument from the JSON text; relative file names are looked up in
    descriptionFolder, stored sample paths made relative to outputPath's folder.
    False with a reason for malformed JSON, an unknown field, a value its field
    cannot hold, or a file that cannot be read. */
bool parseDescription (const std::string& json, const std::string& descriptionFolder, const std::string& outputPath,
                       InstrumentEntry& instrument, std::string& error, std::optional<ChannelPair> channels = std::nullopt);
} // namespace qse
