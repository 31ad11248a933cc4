/*
 * Builds instrument entries in memory, writes them through qse::writeInstrument and reads files
 * back as raw bytes for comparison. Entries start from smallInstrument, and recordSample and
 * namedSample both take their parameter block from wholeSample, so the block matches the frame
 * count. RecordingDelegate is the other half: it logs the callbacks it receives and replies from
 * the test's script.
 */
#include "support/QseFixture.h"

#include "support/RecordFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qsptest
{
qse::InstrumentEntry smallInstrument (bool embedded)
{
    auto instrument = qse::newInstrument();
    instrument.embedded = embedded;
    instrument.layout = "<player/>";
    auto& p = instrument.params;
    p.polyphonySetting = 1;
    p.diskStreamingSetting = 0;
    p.streamBufferFramesSetting = 1024;
    p.sixteenBitSetting = 1;
    return instrument;
}

MSampleParams wholeSample (std::int64_t frames)
{
    MSampleParams p {};
    p.lowKey = 0;
    p.highKey = 127;
    p.lowVelocity = 0;
    p.highVelocity = 127;
    p.rootKey = 60;
    // The end frame is inclusive: 100 frames give 99. Zero frames must stay 0, because subtracting
    // one would wrap to a huge unsigned value.
    p.endFrame = frames > 0 ? (std::uint64_t) frames - 1 : 0;
    p.loopEnd = p.endFrame;
    p.releaseMs = 100.0f;
    return p;
}

qse::SampleEntry recordSample (const std::string& name, std::int64_t frames, int channels, int format, int first)
{
    Bytes data;
    for (std::int64_t i = 0; i < frames * channels; ++i)
    {
        // Counts per value, not per frame: in stereo with first = 1, frame 0 holds 1 and 2, frame
        // 1 holds 3 and 4.
        const int value = first + (int) i;
        if (format == 4)
        {
            // Scaled so that a float record carries the same level as the 16-bit one: value 1
            // becomes 1/32768.
            const float sample = (float) value / 32768.0f;
            std::uint8_t bytes[4];
            std::memcpy (bytes, &sample, 4);
            data.insert (data.end(), bytes, bytes + 4);
        }
        else
        {
            // Low byte first: 300 is stored as 0x2C, 0x01. Only the low 16 bits are kept, so long
            // records wrap round.
            data.push_back ((std::uint8_t) value);
            data.push_back ((std::uint8_t) (value >> 8));
        }
    }

    qse::SampleEntry sample;
    sample.name = name;
    sample.record = embeddedRecord (format, 44100, channels, frames, data);
    sample.params = wholeSample (frames);
    return sample;
}

qse::SampleEntry namedSample (const std::string& name, std::int64_t frames)
{
    qse::SampleEntry sample;
    sample.name = name;
    sample.params = wholeSample (frames);
    return sample;
}

std::string writeQse (const std::string& path, const qse::InstrumentEntry& instrument)
{
    std::string error;
    std::filesystem::create_directories (std::filesystem::u8path (path).parent_path());
    if (! qse::writeInstrument (instrument, path, error))
        ADD_FAILURE() << "could not write " << path << ": " << error;
    return path;
}

Bytes readBytes (const std::string& path)
{
    std::ifstream in (std::filesystem::u8path (path), std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

bool RecordingDelegate::onLoadProgress (float fraction, const std::string& groupName, const std::string& sampleName)
{
    progress.push_back ({ fraction, groupName, sampleName });
    // The current report is already counted here. With cancelAfter = 2 the first two reports
    // return true and the third returns false; 0 cancels on the first.
    return cancelAfter < 0 || (int) progress.size() <= cancelAfter;
}

void RecordingDelegate::locateMissingSample (const std::string& path, char* result)
{
    // Logged before the script is consulted, so questions without an answer show up too; result is
    // then left untouched.
    questions.push_back (path);
    if (answers.empty())
        return;
    std::strncpy (result, answers.front().c_str(), 511);
    answers.pop_front();
}
} // namespace qsptest
