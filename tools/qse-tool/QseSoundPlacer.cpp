/*
 * Fills in samples for an instrument that is about to be written, choosing for each sound whether
 * to reference it, embed it or convert it. Files the player reads go to sampleFromWav as they are.
 * Others are either decoded later through a makeRecord callback, when sounds are embedded, or
 * written at once as WAV files into a folder beside the instrument. The placer remembers the names
 * and source files it has converted, so one object should serve a whole instrument.
 */
#include "QseSoundPlacer.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace qse
{
namespace
{
// Relative paths count from the working directory; an absolute path is kept as it is.
juce::File fileOf (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

std::string utf8 (const juce::String& text)
{
    return text.toStdString();
}

/** A file name without characters that folders or the instrument file cannot hold. */
std::string safeFileStem (const std::string& hint)
{
    // A backslash is replaced as well. A hint with nothing usable left becomes "sound", and the
    // cut to 120 characters leaves room for a number and the extension.
    auto stem = juce::File::createLegalFileName (juce::String::fromUTF8 (hint.c_str())).replaceCharacter ('\\', '_');
    if (stem.isEmpty())
        stem = "sound";
    return utf8 (stem.substring (0, 120));
}
} // namespace

void seedSampleBlock (SampleEntry& sample, std::int64_t frames, const std::optional<int>& rootKey,
                      const std::optional<std::pair<std::int64_t, std::int64_t>>& loop)
{
    auto& p = sample.params;
    p = {};
    p.lowKey = 0;
    p.highKey = 127;
    p.lowVelocity = 0;
    p.highVelocity = 127;
    p.rootKey = rootKey.value_or (60);
    // endFrame is the last frame, not the count: 48000 frames give 47999. Zero frames must be
    // caught, since -1 would turn into a huge unsigned value.
    p.endFrame = frames > 0 ? (std::uint64_t) (frames - 1) : 0;
    p.releaseMs = 100.0f;
    sample.frames = frames;
    if (loop)
    {
        p.loopMode = storedNumber (MLoopMode::loop);
        // Negative loop points are raised to 0 before the unsigned cast for the same reason.
        p.loopStart = (std::uint64_t) std::max<std::int64_t> (0, loop->first);
        p.loopEnd = (std::uint64_t) std::max<std::int64_t> (0, loop->second);
    }
    else
    {
        p.loopEnd = p.endFrame;
    }
}

// Only works out paths: an output file with the stem "bass" gets the folder "bass samples", which
// writeConverted makes when it is first needed.
SoundPlacer::SoundPlacer (const std::string& outputPath, bool embeddedSounds, std::optional<ChannelPair> pair)
    : embedded (embeddedSounds), channels (pair)
{
    const auto out = fileOf (outputPath);
    outputFolder = utf8 (out.getParentDirectory().getFullPathName());
    samplesFolder = utf8 (out.getParentDirectory().getChildFile (out.getFileNameWithoutExtension() + " samples").getFullPathName());
}

// The path is relative to the instrument's folder, so instrument and sounds can be moved together.
std::string SoundPlacer::storedPathOf (const std::string& soundPath) const
{
    return utf8 (fileOf (soundPath).getRelativePathFrom (fileOf (outputFolder)));
}

bool SoundPlacer::writeConverted (const std::string& nameHint, const DecodedAudio& audio, std::string& storedName,
                                  std::string& error)
{
    const auto stem = safeFileStem (nameHint);
    auto name = stem + ".wav";
    // Names are unique among those this placer has handed out: a second "kick" becomes "kick
    // 2.wav". Files already on disk are not looked at.
    for (int n = 2; ! convertedNames.insert (name).second; ++n)
        name = stem + " " + std::to_string (n) + ".wav";

    const auto folder = fileOf (samplesFolder);
    if (! folder.isDirectory() && ! folder.createDirectory())
        return (error = "cannot make the folder \"" + samplesFolder + "\""), false;
    const auto path = utf8 (folder.getChildFile (juce::String::fromUTF8 (name.c_str())).getFullPathName());
    if (! writeWavFile (audio, path, error))
        return false;
    storedName = storedPathOf (path);
    return true;
}

bool SoundPlacer::placeFile (const std::string& soundPath, SampleEntry& sample, std::string& error)
{
    const auto fullPath = utf8 (fileOf (soundPath).getFullPathName());
    const auto fileName = utf8 (fileOf (soundPath).getFileName());
    sample = {};
    sample.sourceWav = fullPath;

    if (playerReadsFile (fullPath))
    {
        std::string storedName = embedded ? fileName : storedPathOf (fullPath);
        return sampleFromWav (fullPath, std::move (storedName), sample, error);
    }

    AudioFacts facts;
    if (! readAudioFacts (fullPath, facts, error))
        return false;
    // Checked from the facts alone, before the costly decoding.
    if (facts.channels > 2 && ! channels)
        return (error = "\"" + soundPath + "\" has " + std::to_string (facts.channels)
                      + " channels; choose the two to keep with --channels L,R"), false;

    // A local copy, so the callback below captures the value rather than this and does not depend
    // on the placer's lifetime.
    const auto pair = channels;
    sample.sourceKey = fullPath;
    if (embedded)
    {
        sample.name = fileName;
        // Decoding waits until the callback runs, so the audio is not held in memory meanwhile,
        // but the source file must still be there then.
        sample.makeRecord = [fullPath, pair] (bool sixteenBit, std::vector<std::uint8_t>& record, std::string& why)
        {
            DecodedAudio audio;
            if (! decodeAudio (fullPath, pair, audio, why))
                return false;
            record = embeddedRecordOf (audio, sixteenBit);
            return true;
        };
        seedSampleBlock (sample, facts.frames, facts.rootKey, facts.loop);
        return true;
    }

    DecodedAudio audio;
    if (! decodeAudio (fullPath, pair, audio, error))
        return false;
    // An empty entry means not yet written. Several samples of one source share one WAV file, and
    // after a failed write the entry stays empty, so a later call tries again.
    auto& stored = convertedFiles[fullPath];
    if (stored.empty() && ! writeConverted (utf8 (fileOf (soundPath).getFileNameWithoutExtension()), audio, stored, error))
        return false;
    sample.name = stored;
    seedSampleBlock (sample, audio.frames(), audio.rootKey, audio.loop);
    return true;
}

bool SoundPlacer::placeAudio (const std::string& nameHint, std::shared_ptr<const DecodedAudio> audio, SampleEntry& sample,
                              std::string& error)
{
    sample = {};
    // The address tells apart different audio given under the same hint. The audio pointer must
    // not be null.
    sample.sourceKey = "audio:" + nameHint + ":" + std::to_string ((std::uintptr_t) audio.get());
    seedSampleBlock (sample, audio->frames(), audio->rootKey, audio->loop);
    if (embedded)
    {
        sample.name = safeFileStem (nameHint) + ".wav";
        // Capturing the shared pointer keeps the audio alive as long as the callback.
        sample.makeRecord = [audio] (bool sixteenBit, std::vector<std::uint8_t>& record, std::string&)
        {
            record = embeddedRecordOf (*audio, sixteenBit);
            return true;
        };
        return true;
    }
    return writeConverted (nameHint, *audio, sample.name, error);
}
} // namespace qse
