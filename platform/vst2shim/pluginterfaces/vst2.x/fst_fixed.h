// The VST 2.4 binary interface: Debian's clean-room FST header with its gaps filled.
// FST gives every constant it could not confirm a placeholder; those names are
// renamed away while it is read (fst_placeholders.h) and declared here with the
// interface's real numbers, so that hosts receive opcodes they know, the plug-in
// answers the opcodes they send and output pins carry their flags. Three
// structures are declared again with their real layout: FST ends
// VstSpeakerArrangement in a flexible array (JUCE sizes it for 8 inline speakers),
// ends VstPinProperties right after shortLabel[8] (JUCE writes 9 bytes there and a
// host reserves 48 more) and orders the SMPTE fields of VstTimeInfo differently.
// vst2_abi_table.h checks every value at compile time.
#pragma once

#include "fst_placeholders.h"

#define FST2VST 1
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wcpp" // FST's notes to its own authors
#endif
#include <pluginterfaces/fst/fst.h>
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include "fst_placeholders_end.h"

// Host opcodes (plug-in to host). Typed as FST's opcode enumeration, which JUCE
// stores them in.
constexpr AudioMasterOpcodesX audioMasterIdle = AudioMasterOpcodesX (3);
constexpr AudioMasterOpcodesX audioMasterPinConnected = AudioMasterOpcodesX (4);
constexpr AudioMasterOpcodesX audioMasterSetTime = AudioMasterOpcodesX (9);
constexpr AudioMasterOpcodesX audioMasterGetNumAutomatableParameters = AudioMasterOpcodesX (11);
constexpr AudioMasterOpcodesX audioMasterGetParameterQuantization = AudioMasterOpcodesX (12);
constexpr AudioMasterOpcodesX audioMasterIOChanged = AudioMasterOpcodesX (13);
constexpr AudioMasterOpcodesX audioMasterNeedIdle = AudioMasterOpcodesX (14);
constexpr AudioMasterOpcodesX audioMasterGetInputLatency = AudioMasterOpcodesX (18);
constexpr AudioMasterOpcodesX audioMasterGetOutputLatency = AudioMasterOpcodesX (19);
constexpr AudioMasterOpcodesX audioMasterGetPreviousPlug = AudioMasterOpcodesX (20);
constexpr AudioMasterOpcodesX audioMasterGetNextPlug = AudioMasterOpcodesX (21);
constexpr AudioMasterOpcodesX audioMasterWillReplaceOrAccumulate = AudioMasterOpcodesX (22);
constexpr AudioMasterOpcodesX audioMasterGetAutomationState = AudioMasterOpcodesX (24);
constexpr AudioMasterOpcodesX audioMasterOfflineStart = AudioMasterOpcodesX (25);
constexpr AudioMasterOpcodesX audioMasterOfflineRead = AudioMasterOpcodesX (26);
constexpr AudioMasterOpcodesX audioMasterOfflineWrite = AudioMasterOpcodesX (27);
constexpr AudioMasterOpcodesX audioMasterOfflineGetCurrentPass = AudioMasterOpcodesX (28);
constexpr AudioMasterOpcodesX audioMasterOfflineGetCurrentMetaPass = AudioMasterOpcodesX (29);
constexpr AudioMasterOpcodesX audioMasterSetOutputSampleRate = AudioMasterOpcodesX (30);
constexpr AudioMasterOpcodesX audioMasterGetOutputSpeakerArrangement = AudioMasterOpcodesX (31);
constexpr AudioMasterOpcodesX audioMasterVendorSpecific = AudioMasterOpcodesX (35);
constexpr AudioMasterOpcodesX audioMasterSetIcon = AudioMasterOpcodesX (36);
constexpr AudioMasterOpcodesX audioMasterGetLanguage = AudioMasterOpcodesX (38);
constexpr AudioMasterOpcodesX audioMasterOpenWindow = AudioMasterOpcodesX (39);
constexpr AudioMasterOpcodesX audioMasterCloseWindow = AudioMasterOpcodesX (40);
constexpr AudioMasterOpcodesX audioMasterGetDirectory = AudioMasterOpcodesX (41);
constexpr AudioMasterOpcodesX audioMasterUpdateDisplay = AudioMasterOpcodesX (42);
constexpr AudioMasterOpcodesX audioMasterOpenFileSelector = AudioMasterOpcodesX (45);
constexpr AudioMasterOpcodesX audioMasterCloseFileSelector = AudioMasterOpcodesX (46);
constexpr AudioMasterOpcodesX audioMasterEditFile = AudioMasterOpcodesX (47);
constexpr AudioMasterOpcodesX audioMasterGetChunkFile = AudioMasterOpcodesX (48);
constexpr AudioMasterOpcodesX audioMasterGetInputSpeakerArrangement = AudioMasterOpcodesX (49);

// Plug-in opcodes (host to plug-in).
enum
{
    effEditDraw = 16,
    effEditMouse = 17,
    effEditTop = 20,
    effEditSleep = 21,
    effConnectInput = 31,
    effConnectOutput = 32,
    effSetBypass = 44,
    effGetTailSize = 52,
    effIdle = 53,
    effKeysRequired = 57,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};

// Speaker arrangements and speaker types.
enum
{
    kSpeakerArrStereoSurround = 2,
    kSpeakerArrStereoCenter = 3,
    kSpeakerArrStereoSide = 4,
    kSpeakerArrStereoCLfe = 5,
    kSpeakerArr30Cine = 6,
    kSpeakerArr30Music = 7,
    kSpeakerArr31Cine = 8,
    kSpeakerArr31Music = 9,
    kSpeakerArr40Cine = 10,
    kSpeakerArr40Music = 11,
    kSpeakerArr41Cine = 12,
    kSpeakerArr41Music = 13,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr60Cine = 16,
    kSpeakerArr60Music = 17,
    kSpeakerArr61Cine = 18,
    kSpeakerArr61Music = 19,
    kSpeakerArr70Cine = 20,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Cine = 22,
    kSpeakerArr71Music = 23,
    kSpeakerArr80Cine = 24,
    kSpeakerArr80Music = 25,
    kSpeakerArr81Cine = 26,
    kSpeakerArr81Music = 27
};

enum
{
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
    kSpeakerLc = 7,
    kSpeakerRc = 8,
    kSpeakerS = 9,
    kSpeakerSl = 10,
    kSpeakerSr = 11,
    kSpeakerTm = 12,
    kSpeakerTfl = 13,
    kSpeakerTfc = 14,
    kSpeakerTfr = 15,
    kSpeakerTrl = 16,
    kSpeakerTrc = 17,
    kSpeakerTrr = 18,
    kSpeakerLfe2 = 19,
    kSpeakerUndefined = 0x7FFFFFFF
};

// Time-info flags, automation states, pin flags, string limits, process levels.
enum
{
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7
};

enum
{
    kVstAutomationUnsupported = 0
};

enum
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

/** Bytes including the terminating zero. */
enum
{
    kVstMaxProgNameLen = 24,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64
};

enum
{
    kVstProcessLevelUser = 1
};

// SMPTE frame rates of VstTimeInfo::smpteFrameRate, typed as FST's enumeration
// (whose range holds all of them).
constexpr VstSmpteFrameRate kVstSmpte24fps = VstSmpteFrameRate (0);
constexpr VstSmpteFrameRate kVstSmpte25fps = VstSmpteFrameRate (1);
constexpr VstSmpteFrameRate kVstSmpte2997fps = VstSmpteFrameRate (2);
constexpr VstSmpteFrameRate kVstSmpte30fps = VstSmpteFrameRate (3);
constexpr VstSmpteFrameRate kVstSmpte2997dfps = VstSmpteFrameRate (4);
constexpr VstSmpteFrameRate kVstSmpte30dfps = VstSmpteFrameRate (5);
constexpr VstSmpteFrameRate kVstSmpteFilm16mm = VstSmpteFrameRate (6);
constexpr VstSmpteFrameRate kVstSmpteFilm35mm = VstSmpteFrameRate (7);
constexpr VstSmpteFrameRate kVstSmpte239fps = VstSmpteFrameRate (10);
constexpr VstSmpteFrameRate kVstSmpte249fps = VstSmpteFrameRate (11);
constexpr VstSmpteFrameRate kVstSmpte599fps = VstSmpteFrameRate (12);
constexpr VstSmpteFrameRate kVstSmpte60fps = VstSmpteFrameRate (13);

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

typedef struct qspVstTimeInfo_
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int timeSigNumerator;
    int timeSigDenominator;
    int smpteOffset;
    int smpteFrameRate;
    int samplesToNextClock;
    int flags;
} VstTimeInfo;

#include "vst2_abi_table.h"
