// Instrument files written with the qse-tool writer: embedded 16-bit and float
// records (shared and empty names among them), samples naming the WAV files that
// lie beside the input (and one that is missing), streaming with small buffers,
// and every effect switched on.
#include "SeedWriter.h"

#include "FuzzWavFiles.h"
#include "QseWriter.h"
#include "support/RecordFixture.h"
#include "support/WavFixture.h"


namespace qspseeds
{
namespace
{
// Builds a block covering the whole record; frames must be at least 1, since frames - 1 is
// unsigned and would wrap at 0. With loops set, 400 frames give a loop from 133 to 399; keys 0 to
// 47 give root key 23.
MSampleParams sampleBlock (int lowKey, int highKey, std::uint64_t frames, bool loops)
{
    MSampleParams p {};
    p.lowKey = lowKey;
    p.highKey = highKey;
    p.lowVelocity = 0;
    p.highVelocity = 127;
    p.rootKey = (lowKey + highKey) / 2;
    p.endFrame = frames - 1;
    p.loopMode = loops ? 2 : 0;
    p.loopStart = loops ? frames / 3 : 0;
    p.loopEnd = frames - 1;
    p.loopCrossfade = loops ? 1 : 0;
    p.attackMs = 2.0f;
    p.releaseMs = 50.0f;
    return p;
}

// The format is also the bytes per value: 2 stores 16-bit integers, 4 stores floats, both from the
// same sine.
qse::SampleEntry recordEntry (const std::string& name, int format, int channels, int frames, int lowKey, int highKey)
{
    const auto samples = qsptest::sineSamples (frames, channels, 0.02);
    qse::SampleEntry entry;
    entry.name = name;
    entry.record = qsptest::embeddedRecord (format, 44100, channels, frames,
                                            format == 2 ? qsptest::pcmBytes (samples, 16) : qsptest::floatBytes (samples));
    // Only records starting above key 40 loop, so the low ones play straight to their end.
    entry.params = sampleBlock (lowKey, highKey, (std::uint64_t) frames, lowKey > 40);
    return entry;
}

qse::InstrumentEntry instrumentWith (bool embedded, bool sixteenBit, bool streaming)
{
    auto instrument = qse::newInstrument();
    instrument.embedded = embedded;
    auto& p = instrument.params;
    p.sixteenBitSetting = sixteenBit ? 1 : 0;
    p.diskStreamingSetting = streaming ? 1 : 0;
    // A 400-frame record spans more than six buffers of 64 frames, so streaming has to refill
    // while it plays.
    p.streamBufferFramesSetting = streaming ? 64 : 4096;
    p.polyphonySetting = 4;
    instrument.layout = "<player/>";
    return instrument;
}

// The qse-tool writer creates the file itself, so it gets only a path. A failure is recorded and
// the remaining seeds are still written.
void writeSeed (SeedWriter& writer, const std::string& name, const qse::InstrumentEntry& instrument)
{
    std::string error;
    if (! qse::writeInstrument (instrument, writer.pathFor ("qse", name).string(), error))
        writer.fail (name + ": " + error);
}
} // namespace

void writeQseSeeds (SeedWriter& writer)
{
    // Gives four files, from embedded-int16 to embedded-float-streamed.
    for (const int format : { 2, 4 })
        for (const bool streaming : { false, true })
        {
            auto instrument = instrumentWith (true, format == 2, streaming);
            auto low = qse::newGroup ("Low");
            low.params.active = 1;
            // The two C2 entries are equal in name and content, while the two unnamed ones differ
            // in length, 300 against 250 frames, so an empty name does not mean the same record.
            low.samples = { recordEntry ("C2", format, 1, 400, 0, 47), recordEntry ("C2", format, 1, 400, 0, 47),
                            recordEntry ("", format, 2, 300, 48, 71), recordEntry ("", format, 2, 250, 48, 71) };
            auto high = qse::newGroup ("High");
            high.params.selection = 1;
            high.params.activation = 2;
            // C2 appears again here with the same record but other keys, and this time looped.
            high.samples = { recordEntry ("C5", format, 2, 900, 72, 127), recordEntry ("C2", format, 1, 400, 72, 127) };
            // The groups are copied in, so changes to low or high must come before this.
            instrument.groups = { low, high };
            writeSeed (writer, std::string ("embedded-") + (format == 2 ? "int16" : "float") + (streaming ? "-streamed" : ""),
                       instrument);
        }

    auto referenced = instrumentWith (false, true, true);
    auto group = qse::newGroup ("Files");
    group.params.active = 1;
    int key = 0;
    for (const auto& name : qspfuzz::sampleWavNames())
    {
        qse::SampleEntry entry;
        entry.name = name;
        // 150 frames is the length of the shortest sample WAV, so the block fits each of them.
        // Keys run 0 to 40, 43 to 83 and 86 to 126, leaving gaps that no sample answers.
        entry.params = sampleBlock (key, key + 40, 150, true);
        group.samples.push_back (entry);
        key += 43;
    }
    // Copies the first entry, so keys 0 to 40 have both a sample that exists and one that does
    // not.
    auto missing = group.samples.front();
    missing.name = "gone/missing.wav";
    group.samples.push_back (missing);
    referenced.groups = { group, qse::newGroup ("Empty") };
    writeSeed (writer, "referenced", referenced);

    auto effects = instrumentWith (true, true, false);
    auto& p = effects.params;
    p.distortionOn = p.convolutionOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
    p.filterType = 1;
    p.lfoTarget = 1;
    p.voiceMode = 2;
    p.glideTimeMs = 30.0f;
    auto lead = qse::newGroup ("Lead");
    lead.params.releaseTrigger = 1;
    lead.samples = { recordEntry ("L", 2, 2, 2000, 0, 127) };
    effects.groups = { lead };
    effects.comment = "every effect on";
    // Only the first four bytes of a PNG signature, with no picture behind them.
    effects.image = { 0x89, 'P', 'N', 'G' };
    effects.list = { "one", "two" };
    writeSeed (writer, "effects", effects);

    // Without groups, the instrument file target expects the current group to be null.
    writeSeed (writer, "no-groups", instrumentWith (true, true, false));
}
} // namespace qspseeds
