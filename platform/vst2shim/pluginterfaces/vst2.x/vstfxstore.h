// The published .fxb chunk-bank header, which JUCE's VST3 wrapper writes in front
// of the state so that a VST3 host can take over projects saved with the VST 2.4
// build (JUCE_VST3_CAN_REPLACE_VST2).
#pragma once

struct fxBank
{
    int chunkMagic;
    int byteSize;
    int fxMagic;
    int version;
    int fxID;
    int fxVersion;
    int numPrograms;
    char future[128];

    union
    {
        struct
        {
            int size;
            char chunk[1];
        } data;
    } content;
};
