// The VST 2.4 binary interface as a host sees it, written down from the interface's
// own numbers and independent of the header the plug-in is built with: a host that
// shared the plug-in's header would agree with any wrong number in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst2abi
{
// The function types below take an AEffect pointer while AEffect itself stores those types, so the
// name has to exist first. Dispatcher and HostCallback have one shape in opposite directions: the
// opcode picks the request, index, value, ptr and opt carry what it needs, and the answer comes
// back as an intptr_t.
struct AEffect;

using HostCallback = intptr_t (*) (AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using Dispatcher = intptr_t (*) (AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using ProcessFloat = void (*) (AEffect*, float** inputs, float** outputs, int32_t frames);
using ProcessDouble = void (*) (AEffect*, double** inputs, double** outputs, int32_t frames);
using SetParameter = void (*) (AEffect*, int32_t index, float value);
using GetParameter = float (*) (AEffect*, int32_t index);

// Member order and widths are the contract here: the plug-in fills this struct from its own build
// and the host reads it in place, so inserting, reordering or resizing a member shifts what
// follows.
struct AEffect
{
    int32_t magic;
    Dispatcher dispatcher;
    ProcessFloat process;
    SetParameter setParameter;
    GetParameter getParameter;
    int32_t numPrograms, numParams, numInputs, numOutputs;
    int32_t flags;
    intptr_t reserved1, reserved2;
    int32_t initialDelay, realQualities, offQualities;
    float ioRatio;
    void* object;
    // Vst2Host stores its own address here once the entry point has returned, and hostCallback
    // reads it to find the object that answers.
    void* user;
    int32_t uniqueID, version;
    ProcessFloat processReplacing;
    ProcessDouble processDoubleReplacing;
    char future[56];
};
// Holds with 8-byte pointers: user ends at 112, uniqueID and version take four bytes each, and
// processReplacing lands on 120. A build with 4-byte pointers stops here instead of calling
// through the wrong slot.
static_assert (offsetof (AEffect, uniqueID) == 112 && offsetof (AEffect, processReplacing) == 120);

// Common shape of an event. MidiEvent starts with the same four integers and has the same 32
// bytes, so its address can travel as an Event pointer, with type telling the receiver which one
// it is.
struct Event
{
    int32_t type, byteSize, deltaFrames, flags;
    char data[16];
};

struct MidiEvent
{
    int32_t type, byteSize, deltaFrames, flags;
    int32_t noteLength, noteOffset;
    unsigned char midiData[4];
    char detune, noteOffVelocity, reserved1, reserved2;
};
// 16 bytes of header, 8 for the note fields, 4 of MIDI data and 4 single bytes.
static_assert (sizeof (MidiEvent) == 32);

struct Events
{
    int32_t numEvents;
    intptr_t reserved;
    // Two slots are only the declared size. A list of three or more needs a larger allocation than
    // sizeof (Events), as Vst2Host::process makes.
    Event* events[2]; // as many as numEvents
};

struct TimeInfo
{
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};
// Eight doubles give 64 bytes and six 32-bit integers 24, so there is no padding.
static_assert (sizeof (TimeInfo) == 88);

// Filled by the plug-in in the caller's memory, so the full 128 bytes (64 + 4 + 4 + 8 + 48) must
// be there.
struct PinProperties
{
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

struct Rect
{
    int16_t top, left, bottom, right;
};

constexpr int32_t effectMagic = 0x56737450; // 'VstP'
constexpr int32_t midiEventType = 1;

/** Host opcodes: what a plug-in may ask of its host. */
namespace host
{
enum : int32_t
{
    automate = 0, version = 1, currentId = 2, idle = 3, pinConnected = 4, wantMidi = 6, getTime = 7,
    processEvents = 8, setTime = 9, tempoAt = 10, getNumAutomatableParameters = 11, getParameterQuantization = 12,
    ioChanged = 13, needIdle = 14, sizeWindow = 15, getSampleRate = 16, getBlockSize = 17, getInputLatency = 18,
    getOutputLatency = 19, getPreviousPlug = 20, getNextPlug = 21, willReplaceOrAccumulate = 22,
    getCurrentProcessLevel = 23, getAutomationState = 24, offlineStart = 25, offlineRead = 26, offlineWrite = 27,
    offlineGetCurrentPass = 28, offlineGetCurrentMetaPass = 29, setOutputSampleRate = 30,
    getOutputSpeakerArrangement = 31, getVendorString = 32, getProductString = 33, getVendorVersion = 34,
    vendorSpecific = 35, setIcon = 36, canDo = 37, getLanguage = 38, openWindow = 39, closeWindow = 40,
    getDirectory = 41, updateDisplay = 42, beginEdit = 43, endEdit = 44, openFileSelector = 45,
    closeFileSelector = 46, editFile = 47, getChunkFile = 48, getInputSpeakerArrangement = 49
};

/** True for the numbers the interface defines (0 to 49 without 5). */
constexpr bool isDefined (int32_t opcode) { return opcode >= automate && opcode <= getInputSpeakerArrangement && opcode != 5; }
} // namespace host

/** Plug-in opcodes: what a host may ask of a plug-in. */
namespace plug
{
// The numbers have gaps (getParamName is 8, setSampleRate 10), so each value is spelled out. Names
// shared with the host namespace carry other numbers: canDo is 51 here but 37 there, so keep the
// qualifier.
enum : int32_t
{
    open = 0, close = 1, setProgram = 2, getProgram = 3, setProgramName = 4, getProgramName = 5, getParamLabel = 6,
    getParamDisplay = 7, getParamName = 8, setSampleRate = 10, setBlockSize = 11, mainsChanged = 12,
    editGetRect = 13, editOpen = 14, editClose = 15, editIdle = 19, identify = 22, getChunk = 23, setChunk = 24,
    processEvents = 25, canBeAutomated = 26, string2Parameter = 27, getProgramNameIndexed = 29,
    getInputProperties = 33, getOutputProperties = 34, getPlugCategory = 35, setSpeakerArrangement = 42,
    setBypass = 44, getEffectName = 45, getVendorString = 47, getProductString = 48, getVendorVersion = 49,
    vendorSpecific = 50, canDo = 51, getTailSize = 52, getParameterProperties = 56, keysRequired = 57,
    getVstVersion = 58, getCurrentMidiProgram = 63, beginSetProgram = 67, endSetProgram = 68,
    getSpeakerArrangement = 69, startProcess = 71, stopProcess = 72, setProcessPrecision = 77,
    getNumMidiInputChannels = 78, getNumMidiOutputChannels = 79
};
} // namespace plug

namespace flags
{
// Bits of AEffect::flags, to be tested by mask: a synth with an editor and processReplacing has 1
// + 16 + 256 = 273.
enum : int32_t
{
    hasEditor = 1 << 0, canReplacing = 1 << 4, programChunks = 1 << 5, isSynth = 1 << 8, noSoundInStop = 1 << 9,
    canDoubleReplacing = 1 << 12
};
} // namespace flags

namespace pin
{
enum : int32_t
{
    isActive = 1, isStereo = 2, useSpeaker = 4
};
} // namespace pin

namespace timeFlags
{
// Bits of TimeInfo::flags that mark which fields may be relied on; both together are 1024 + 8192 =
// 9216.
enum : int32_t
{
    tempoValid = 1 << 10, timeSigValid = 1 << 13
};
} // namespace timeFlags

constexpr int32_t categorySynth = 2;
constexpr int32_t processLevelRealtime = 2;
constexpr int32_t processLevelOffline = 4;
} // namespace vst2abi
