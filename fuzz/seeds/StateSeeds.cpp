// State blobs as the plug-in writes them, for the instruments that the state
// target keeps beside it: the instrument it starts from (only the engine part is
// applied), another one (loaded, then applied), a group count that no longer fits,
// an instrument with a missing sample, a file that does not exist, an empty path,
// a path alone and an engine part cut short.
#include "SeedWriter.h"

#include "FuzzInstruments.h"
#include "QseWriter.h"

#include <cstring>

namespace qspseeds
{
namespace
{
template <typename Value>
void append (Bytes& bytes, const Value& value)
{
    const auto* start = reinterpret_cast<const std::uint8_t*> (&value);
    bytes.insert (bytes.end(), start, start + sizeof (Value));
}

Bytes blob (const std::string& path, int groups, int current, int variant)
{
    Bytes bytes (path.begin(), path.end());
    bytes.push_back (0);

    auto params = qse::newInstrument().params;
    params.gainDb = -3.0f * (float) variant;
    params.pan = 0.25f;
    params.delayOn = variant % 2;
    params.delayMix = 0.3f;
    params.reverbOn = 1;
    params.filterType = variant % 3;
    params.filterCutoff = 0.4f;
    append (bytes, params);
    append (bytes, (std::int32_t) groups);
    append (bytes, (std::int32_t) current);
    for (int g = 0; g < groups; ++g)
    {
        auto group = qse::newGroup ({}).params;
        group.activation = 5;
        group.active = (g + variant) % 2;
        group.gainDb = -1.0f * (float) g;
        group.transpose = (float) g;
        append (bytes, group);
    }
    return bytes;
}
} // namespace

void writeStateSeeds (SeedWriter& writer)
{
    using qspfuzz::stateInstrumentPath;
    writer.write ("state", "same-instrument", blob (stateInstrumentPath ("three.qse"), 3, 1, 1));
    writer.write ("state", "other-instrument", blob (stateInstrumentPath ("one.qse"), 1, 0, 2));
    writer.write ("state", "group-count-changed", blob (stateInstrumentPath ("one.qse"), 3, 2, 3));
    writer.write ("state", "missing-sample", blob (stateInstrumentPath ("missing.qse"), 1, 0, 4));
    writer.write ("state", "no-such-file", blob ("/nonexistent/instrument.qse", 2, 0, 5));
    writer.write ("state", "empty-path", Bytes (1, 0));

    const auto path = stateInstrumentPath ("one.qse");
    writer.write ("state", "path-alone", Bytes (path.begin(), path.end()));
    auto cut = blob (stateInstrumentPath ("three.qse"), 3, 0, 6);
    cut.resize (cut.size() - 900);
    writer.write ("state", "engine-part-cut", cut);
}
} // namespace qspseeds
