// The VST 2.4 ABI from Debian's clean-room FST header, with two struct sizes
// corrected. FST declares VstSpeakerArrangement with a flexible speakers[] array
// and ends VstPinProperties right after shortLabel[8]; JUCE's wrapper and host
// code expect 8 inline speakers and 48 reserved bytes after the short label.
// Without these corrections JUCE overflows heap and stack buffers. The leading
// layout is unchanged, so the binary interface between host and plug-in is too.
#pragma once

#define FST2VST 1
#define VstSpeakerArrangement qspFstVstSpeakerArrangementUnsized
#define VstPinProperties qspFstVstPinPropertiesShort
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wcpp" // FST's notes to its own authors
#endif
#include <pluginterfaces/fst/fst.h>
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
#undef VstSpeakerArrangement
#undef VstPinProperties

typedef struct qspVstSpeakerArrangement_
{
    int type;
    int numChannels;
    t_fstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct qspVstPinProperties_
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;
