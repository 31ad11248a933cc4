// "qse-tool import": instruments made from the libraries people already have.
// Each source kind has its own reader; all of them build the instrument through
// the tool's writer, and report what they could not carry over.
#pragma once

#include "QseAudio.h"
#include "QseImportReport.h"
#include "QseWriter.h"

#include <optional>
#include <string>

namespace qse
{
struct ImportOptions
{
    bool embed = false;
    std::optional<ChannelPair> channels;
    std::string preset; // SoundFont preset: its number (bank 0), "bank:number" or its name; empty for all
};

/** Imports SOURCE into the instrument at outputPath (a SoundFont without a preset
    chosen: every preset into its own file beside it); false with a reason when
    nothing usable could be written. */
bool importSource (const std::string& source, const std::string& outputPath, const ImportOptions& options,
                   ImportReport& report, std::string& error);

/** The text as it stands when it is UTF-8 without zero bytes; otherwise read as
    Latin-1 (as older libraries write names) with zero bytes as blanks. JUCE's
    strings read past the end of text that is not UTF-8. */
std::string utf8FromLegacyText (const std::string& text);

/** The whole of a description file (an SFZ file, a kit's XML) when it is a regular
    file of at most maxBytes; false for anything else, so a FIFO or a device named
    as a source never blocks the tool or feeds it without end. */
bool readSourceText (const std::string& utf8Path, std::size_t maxBytes, std::string& text);

/** Key numbers of note names as SFZ and sample file names write them: "c4" is 60,
    "C#4", "Db4", "c-1" is 0; plain numbers are keys. Nothing when it is neither. */
std::optional<int> keyOfText (const std::string& text);
} // namespace qse
