// Instrument files carry every setting as stored, and saved states every restored
// one: each field of the three blocks, set in turn to values far outside any range
// it has, must leave the file loadable and the instrument playable with finite
// output within the clipper's range and (in the sanitizer run) without undefined
// behaviour.
#include "support/QseFixture.h"
#include "support/TempFolder.h"

#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"
#include "engine/MParameterFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace qsptest;

namespace
{
std::vector<double> extremesOf (MFieldType type)
{
    switch (type)
    {
        case MFieldType::f32: return { -1.0e30, -1.0e4, 1.0e4, 1.0e30 };
        case MFieldType::i32: return { (double) std::numeric_limits<std::int32_t>::min(), -1000.0, 1000.0,
                                       (double) std::numeric_limits<std::int32_t>::max() };
        case MFieldType::u32: return { (double) std::numeric_limits<std::uint32_t>::max() };
        case MFieldType::u64: return { 4.0e18 };
        case MFieldType::bytes: break;
    }
    return {};
}

/** Two groups, one streamed from its records, with every effect, the filter and the
    LFO switched on, so that each field has a path that uses it. */
qse::InstrumentEntry everythingOn()
{
    auto instrument = smallInstrument (true);
    auto& p = instrument.params;
    p.polyphonySetting = 4;
    p.diskStreamingSetting = 1;
    p.streamBufferFramesSetting = 256;
    p.distortionOn = p.convolutionOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
    p.filterType = 1;
    p.lfoTarget = 1;
    p.lfoDepth = 0.5f;
    for (int g = 0; g < 2; ++g)
    {
        auto group = qse::newGroup ("G" + std::to_string (g));
        group.params.active = 1;
        auto sample = recordSample ("s" + std::to_string (g), 3000, 2);
        sample.params.loopMode = 2;
        sample.params.loopCrossfade = 1;
        sample.params.attackMs = 5.0f;
        group.samples.push_back (sample);
        instrument.groups.push_back (group);
    }
    return instrument;
}

/** Notes, controllers and bend across a few blocks; false at the first value that
    is not finite or lies outside the output clipper's range. */
bool playsFinite (MInstrument& instrument)
{
    std::vector<float> left (256), right (256);
    float* channels[] = { left.data(), right.data() };
    testAccess (instrument).waitForRefills() = true;
    for (int block = 0; block < 8; ++block)
    {
        if (block == 0)
            for (const int note : { 24, 60, 100 })
                instrument.addEvent (0x90, 0, note, 1 + note, 3);
        if (block == 2)
        {
            instrument.addEvent (0xB0, 0, 1, 127, 0);  // modulation
            instrument.addEvent (0xE0, 0, 127, 127, 9); // bend up
        }
        if (block == 4)
            for (const int note : { 24, 60, 100 })
                instrument.addEvent (0x80, 0, note, 0, 0);
        instrument.render (channels, 2, 256);
        for (size_t i = 0; i < left.size(); ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]) || std::abs (left[i]) > 1.0f
                || std::abs (right[i]) > 1.0f)
                return false;
    }
    return true;
}

template <typename Block>
void sweep (const char* blockName, const std::function<Block& (qse::InstrumentEntry&)>& blockOf)
{
    TempFolder folder;
    const auto path = folder.pathOf ("hostile.qse");
    int played = 0;
    for (const auto& field : MParameterFields::of<Block>())
        for (const double value : extremesOf (field.type))
        {
            SCOPED_TRACE (std::string (blockName) + "." + std::string (field.name) + " = " + std::to_string (value));
            auto description = everythingOn();
            if (! MParameterFields::store (&blockOf (description), field, value))
                continue;
            writeQse (path, description);

            // A stored setting never makes the file unloadable: the engine bounds
            // what it uses, so every file loads and plays.
            MInstrument instrument;
            ASSERT_TRUE (instrument.load (path));
            EXPECT_TRUE (playsFinite (instrument));
            ++played;
        }
    EXPECT_GT (played, 0);
}
} // namespace

TEST (HostileSettings, InstrumentFieldsKeepTheOutputFinite)
{
    sweep<MInstrumentParams> ("instrument", [] (qse::InstrumentEntry& i) -> MInstrumentParams& { return i.params; });
}

TEST (HostileSettings, GroupFieldsKeepTheOutputFinite)
{
    sweep<MGroupParams> ("group", [] (qse::InstrumentEntry& i) -> MGroupParams& { return i.groups.front().params; });
}

TEST (HostileSettings, SampleFieldsKeepTheOutputFinite)
{
    sweep<MSampleParams> ("sample", [] (qse::InstrumentEntry& i) -> MSampleParams& { return i.groups.front().samples.front().params; });
}
