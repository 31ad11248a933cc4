// Turns sounds into samples of an instrument that is about to be written: WAV files
// the player reads are referenced (or embedded) as they are; other sounds (FLAC,
// AIFF, Ogg, float and many-channel WAV, audio taken out of a SoundFont) become
// 16- or 24-bit WAV files in a folder beside the instrument, or embedded records.
#pragma once

#include "QseAudio.h"
#include "QseWriter.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qse
{
class SoundPlacer
{
public:
    SoundPlacer (const std::string& outputPath, bool embedded, std::optional<ChannelPair> channels);

    /** A sample of the sound file answering every key and velocity, with its frames,
        loop and root key (60 without one) taken from the file. */
    bool placeFile (const std::string& soundPath, SampleEntry& sample, std::string& error);

    /** A sample of audio that has no file of its own; nameHint names its WAV file
        or record. */
    bool placeAudio (const std::string& nameHint, std::shared_ptr<const DecodedAudio> audio, SampleEntry& sample,
                     std::string& error);

    /** The folder converted sounds go to, beside the instrument. */
    const std::string& convertedFolder() const { return samplesFolder; }

private:
    std::string storedPathOf (const std::string& soundPath) const;
    bool writeConverted (const std::string& nameHint, const DecodedAudio& audio, std::string& storedName, std::string& error);

    std::string outputFolder, samplesFolder;
    bool embedded;
    std::optional<ChannelPair> channels;
    std::set<std::string> convertedNames;
    std::map<std::string, std::string> convertedFiles; // source path -> stored name
};

/** The block a freshly opened sound gets: every key and velocity, its frames, the
    loop and root key it carries. */
void seedSampleBlock (SampleEntry& sample, std::int64_t frames, const std::optional<int>& rootKey,
                      const std::optional<std::pair<std::int64_t, std::int64_t>>& loop);
} // namespace qse
