// Writes the seed corpus of every fuzz target: plain, valid inputs made by our own
// fixture writers, which the fuzzer then mutates. Usage: qsp_fuzz_seeds <folder>;
// each target's seeds go to <folder>/<target>/.
#include "SeedWriter.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    qspseeds::SeedWriter writer (argv[1]);
    qspseeds::writeSoundSeeds (writer);
    qspseeds::writeQseSeeds (writer);
    qspseeds::writeLayoutSeeds (writer);
    qspseeds::writeStateSeeds (writer);
    return writer.failed() ? 1 : 0;
}
