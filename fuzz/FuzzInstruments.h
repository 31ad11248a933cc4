// The instrument files that restored states may name. They lie in a folder whose
// path every run agrees on (below the system's temporary folder), so that seeds
// can name them; every run writes the same bytes there.
#pragma once

#include <string>
#include <vector>

namespace qspfuzz
{
struct StateInstrument
{
    std::string fileName;
    int groups;
};

/** one.qse (one group), three.qse (three groups, two active, streamed) and
    missing.qse (one group naming a WAV file beside it and one that is missing). */
const std::vector<StateInstrument>& stateInstruments();

/** The full path of one of them. */
std::string stateInstrumentPath (const std::string& fileName);

/** Writes them (once per process). */
void writeStateInstruments();
} // namespace qspfuzz
