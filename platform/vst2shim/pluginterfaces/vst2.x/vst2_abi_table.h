// The VST 2.4 interface's real numbers for every constant that JUCE's wrapper and
// hosting code use, checked at compile time whether FST or fst_fixed.h declares
// them: a wrong value here is a host that hears unknown opcodes or a plug-in that
// ignores the host's.
#pragma once

// Both sides become long long, so that enumerators of different types, constexpr values and macros
// compare as plain numbers, and both -2 and 0x7FFFFFFF fit. The # operator takes the name as
// written, so a failing row names its constant in the error. A name declared nowhere stops the
// build as well.
#define QSP_VST2_ABI(name, value) static_assert ((long long) (name) == (long long) (value), #name " must be " #value)

// Host opcodes.
QSP_VST2_ABI (audioMasterAutomate, 0);
QSP_VST2_ABI (audioMasterVersion, 1);
QSP_VST2_ABI (audioMasterCurrentId, 2);
// The rows mix two sources: 0 to 2 come from FST itself, while this one and the next are declared
// in fst_fixed.h. The check is the same for both, so a constant can move from one to the other
// without a change here.
QSP_VST2_ABI (audioMasterIdle, 3);
QSP_VST2_ABI (audioMasterPinConnected, 4);
// Number 5 has no row, so nothing is checked for it; the other host opcodes run without a gap up
// to 49.
QSP_VST2_ABI (audioMasterWantMidi, 6);
QSP_VST2_ABI (audioMasterGetTime, 7);
QSP_VST2_ABI (audioMasterProcessEvents, 8);
QSP_VST2_ABI (audioMasterSetTime, 9);
QSP_VST2_ABI (audioMasterTempoAt, 10);
QSP_VST2_ABI (audioMasterGetNumAutomatableParameters, 11);
QSP_VST2_ABI (audioMasterGetParameterQuantization, 12);
QSP_VST2_ABI (audioMasterIOChanged, 13);
QSP_VST2_ABI (audioMasterNeedIdle, 14);
QSP_VST2_ABI (audioMasterSizeWindow, 15);
QSP_VST2_ABI (audioMasterGetSampleRate, 16);
QSP_VST2_ABI (audioMasterGetBlockSize, 17);
QSP_VST2_ABI (audioMasterGetInputLatency, 18);
QSP_VST2_ABI (audioMasterGetOutputLatency, 19);
QSP_VST2_ABI (audioMasterGetPreviousPlug, 20);
QSP_VST2_ABI (audioMasterGetNextPlug, 21);
QSP_VST2_ABI (audioMasterWillReplaceOrAccumulate, 22);
QSP_VST2_ABI (audioMasterGetCurrentProcessLevel, 23);
QSP_VST2_ABI (audioMasterGetAutomationState, 24);
QSP_VST2_ABI (audioMasterOfflineStart, 25);
QSP_VST2_ABI (audioMasterOfflineRead, 26);
QSP_VST2_ABI (audioMasterOfflineWrite, 27);
QSP_VST2_ABI (audioMasterOfflineGetCurrentPass, 28);
QSP_VST2_ABI (audioMasterOfflineGetCurrentMetaPass, 29);
QSP_VST2_ABI (audioMasterSetOutputSampleRate, 30);
QSP_VST2_ABI (audioMasterGetOutputSpeakerArrangement, 31);
QSP_VST2_ABI (audioMasterGetVendorString, 32);
QSP_VST2_ABI (audioMasterGetProductString, 33);
QSP_VST2_ABI (audioMasterGetVendorVersion, 34);
QSP_VST2_ABI (audioMasterVendorSpecific, 35);
QSP_VST2_ABI (audioMasterSetIcon, 36);
QSP_VST2_ABI (audioMasterCanDo, 37);
QSP_VST2_ABI (audioMasterGetLanguage, 38);
QSP_VST2_ABI (audioMasterOpenWindow, 39);
QSP_VST2_ABI (audioMasterCloseWindow, 40);
QSP_VST2_ABI (audioMasterGetDirectory, 41);
QSP_VST2_ABI (audioMasterUpdateDisplay, 42);
QSP_VST2_ABI (audioMasterBeginEdit, 43);
QSP_VST2_ABI (audioMasterEndEdit, 44);
QSP_VST2_ABI (audioMasterOpenFileSelector, 45);
QSP_VST2_ABI (audioMasterCloseFileSelector, 46);
QSP_VST2_ABI (audioMasterEditFile, 47);
QSP_VST2_ABI (audioMasterGetChunkFile, 48);
QSP_VST2_ABI (audioMasterGetInputSpeakerArrangement, 49);

// Plug-in opcodes.
QSP_VST2_ABI (effOpen, 0);
// These opcodes travel the other way, from host to plug-in, and count from 0 again. effClose and
// audioMasterVersion are both 1 without a clash, because the direction of the call tells them
// apart.
QSP_VST2_ABI (effClose, 1);
QSP_VST2_ABI (effSetProgram, 2);
QSP_VST2_ABI (effGetProgram, 3);
QSP_VST2_ABI (effSetProgramName, 4);
QSP_VST2_ABI (effGetProgramName, 5);
QSP_VST2_ABI (effGetParamLabel, 6);
QSP_VST2_ABI (effGetParamDisplay, 7);
QSP_VST2_ABI (effGetParamName, 8);
// The rows skip some numbers, here 9. A skipped number is simply unchecked, so the next row's
// value must not be worked out by adding one to the last.
QSP_VST2_ABI (effSetSampleRate, 10);
QSP_VST2_ABI (effSetBlockSize, 11);
QSP_VST2_ABI (effMainsChanged, 12);
QSP_VST2_ABI (effEditGetRect, 13);
QSP_VST2_ABI (effEditOpen, 14);
QSP_VST2_ABI (effEditClose, 15);
QSP_VST2_ABI (effEditDraw, 16);
QSP_VST2_ABI (effEditMouse, 17);
QSP_VST2_ABI (effEditIdle, 19);
QSP_VST2_ABI (effEditTop, 20);
QSP_VST2_ABI (effEditSleep, 21);
QSP_VST2_ABI (effIdentify, 22);
QSP_VST2_ABI (effGetChunk, 23);
QSP_VST2_ABI (effSetChunk, 24);
QSP_VST2_ABI (effProcessEvents, 25);
QSP_VST2_ABI (effCanBeAutomated, 26);
QSP_VST2_ABI (effString2Parameter, 27);
QSP_VST2_ABI (effGetProgramNameIndexed, 29);
QSP_VST2_ABI (effConnectInput, 31);
QSP_VST2_ABI (effConnectOutput, 32);
QSP_VST2_ABI (effGetInputProperties, 33);
QSP_VST2_ABI (effGetOutputProperties, 34);
QSP_VST2_ABI (effGetPlugCategory, 35);
QSP_VST2_ABI (effSetSpeakerArrangement, 42);
QSP_VST2_ABI (effSetBypass, 44);
QSP_VST2_ABI (effGetEffectName, 45);
QSP_VST2_ABI (effGetVendorString, 47);
QSP_VST2_ABI (effGetProductString, 48);
QSP_VST2_ABI (effGetVendorVersion, 49);
QSP_VST2_ABI (effVendorSpecific, 50);
QSP_VST2_ABI (effCanDo, 51);
QSP_VST2_ABI (effGetTailSize, 52);
QSP_VST2_ABI (effIdle, 53);
QSP_VST2_ABI (effKeysRequired, 57);
QSP_VST2_ABI (effGetVstVersion, 58);
QSP_VST2_ABI (effGetCurrentMidiProgram, 63);
QSP_VST2_ABI (effBeginSetProgram, 67);
QSP_VST2_ABI (effEndSetProgram, 68);
QSP_VST2_ABI (effGetSpeakerArrangement, 69);
QSP_VST2_ABI (effShellGetNextPlugin, 70);
QSP_VST2_ABI (effStartProcess, 71);
QSP_VST2_ABI (effStopProcess, 72);
QSP_VST2_ABI (effSetTotalSampleToProcess, 73);
QSP_VST2_ABI (effSetProcessPrecision, 77);
QSP_VST2_ABI (effGetNumMidiInputChannels, 78);
QSP_VST2_ABI (effGetNumMidiOutputChannels, 79);

// Effect flags and categories.
QSP_VST2_ABI (kEffectMagic, 0x56737450);
QSP_VST2_ABI (kVstVersion, 2400);
// Effect flags are single bits joined with |, hence the shifts. An instrument with an editor and
// replacing processing carries 1 + 16 + 256 = 273.
QSP_VST2_ABI (effFlagsHasEditor, 1 << 0);
QSP_VST2_ABI (effFlagsCanReplacing, 1 << 4);
QSP_VST2_ABI (effFlagsProgramChunks, 1 << 5);
QSP_VST2_ABI (effFlagsIsSynth, 1 << 8);
QSP_VST2_ABI (effFlagsNoSoundInStop, 1 << 9);
QSP_VST2_ABI (effFlagsCanDoubleReplacing, 1 << 12);
// Categories are plain consecutive numbers, not bits, so a plug-in reports exactly one of them.
QSP_VST2_ABI (kPlugCategUnknown, 0);
QSP_VST2_ABI (kPlugCategEffect, 1);
QSP_VST2_ABI (kPlugCategSynth, 2);
QSP_VST2_ABI (kPlugCategAnalysis, 3);
QSP_VST2_ABI (kPlugCategMastering, 4);
QSP_VST2_ABI (kPlugCategSpacializer, 5);
QSP_VST2_ABI (kPlugCategRoomFx, 6);
// This name lacks the "Categ" of its neighbours but belongs to the same sequence, between 6 and 8.
QSP_VST2_ABI (kPlugSurroundFx, 7);
QSP_VST2_ABI (kPlugCategRestoration, 8);
QSP_VST2_ABI (kPlugCategOfflineProcess, 9);
QSP_VST2_ABI (kPlugCategShell, 10);
QSP_VST2_ABI (kPlugCategGenerator, 11);
// One past the last category: 0 to 11 are twelve categories, so this is a count and not a category
// of its own.
QSP_VST2_ABI (kPlugCategMaxCount, 12);

// Events, pins, precision, string limits, process levels, automation.
QSP_VST2_ABI (kVstMidiType, 1);
QSP_VST2_ABI (kVstSysExType, 6);
// Pin flags are bits again: an active pin that is part of a stereo pair carries 1 + 2 = 3.
QSP_VST2_ABI (kVstPinIsActive, 1);
QSP_VST2_ABI (kVstPinIsStereo, 2);
QSP_VST2_ABI (kVstPinUseSpeaker, 4);
QSP_VST2_ABI (kVstProcessPrecision32, 0);
QSP_VST2_ABI (kVstProcessPrecision64, 1);
// The limit counts the terminating zero, so 24 bytes leave room for 23 characters.
QSP_VST2_ABI (kVstMaxProgNameLen, 24);
QSP_VST2_ABI (kVstMaxParamStrLen, 8);
QSP_VST2_ABI (kVstMaxVendorStrLen, 64);
QSP_VST2_ABI (kVstMaxProductStrLen, 64);
// This limit and the next match the arrays label[64] and shortLabel[8] of VstPinProperties;
// changing either side alone would let a copy bounded by the limit miss the array's real size.
QSP_VST2_ABI (kVstMaxLabelLen, 64);
QSP_VST2_ABI (kVstMaxShortLabelLen, 8);
QSP_VST2_ABI (kVstProcessLevelUnknown, 0);
QSP_VST2_ABI (kVstProcessLevelUser, 1);
QSP_VST2_ABI (kVstProcessLevelRealtime, 2);
// Goes from 2 to 4, as 3 has no row. The levels are values to compare for equality, not bits.
QSP_VST2_ABI (kVstProcessLevelOffline, 4);
// A value of the automation state, which is separate from the automation bits 64 and 128 in the
// time-info flags below.
QSP_VST2_ABI (kVstAutomationUnsupported, 0);

// Time-info flags and SMPTE frame rates.
QSP_VST2_ABI (kVstTransportChanged, 1);
// Time-info flags are bits of VstTimeInfo::flags, and the "Valid" ones tell which fields the host
// has filled in. Playing with a valid position and tempo is 2 + 512 + 1024 = 1538.
QSP_VST2_ABI (kVstTransportPlaying, 2);
QSP_VST2_ABI (kVstTransportCycleActive, 4);
QSP_VST2_ABI (kVstTransportRecording, 8);
// The bits jump from 8 to 64; 16 and 32 have no row.
QSP_VST2_ABI (kVstAutomationWriting, 64);
QSP_VST2_ABI (kVstAutomationReading, 128);
QSP_VST2_ABI (kVstNanosValid, 256);
QSP_VST2_ABI (kVstPpqPosValid, 512);
QSP_VST2_ABI (kVstTempoValid, 1024);
QSP_VST2_ABI (kVstBarsValid, 2048);
QSP_VST2_ABI (kVstCyclePosValid, 4096);
QSP_VST2_ABI (kVstTimeSigValid, 8192);
QSP_VST2_ABI (kVstSmpteValid, 16384);
QSP_VST2_ABI (kVstClockValid, 32768);
QSP_VST2_ABI (kVstSmpte24fps, 0);
QSP_VST2_ABI (kVstSmpte25fps, 1);
QSP_VST2_ABI (kVstSmpte2997fps, 2);
QSP_VST2_ABI (kVstSmpte30fps, 3);
QSP_VST2_ABI (kVstSmpte2997dfps, 4);
QSP_VST2_ABI (kVstSmpte30dfps, 5);
QSP_VST2_ABI (kVstSmpteFilm16mm, 6);
QSP_VST2_ABI (kVstSmpteFilm35mm, 7);
// Frame rates are index numbers, not rates, and they jump from 7 to 10 here.
QSP_VST2_ABI (kVstSmpte239fps, 10);
QSP_VST2_ABI (kVstSmpte249fps, 11);
QSP_VST2_ABI (kVstSmpte599fps, 12);
QSP_VST2_ABI (kVstSmpte60fps, 13);

// Speaker types and arrangements.
QSP_VST2_ABI (kSpeakerM, 0);
QSP_VST2_ABI (kSpeakerL, 1);
QSP_VST2_ABI (kSpeakerR, 2);
QSP_VST2_ABI (kSpeakerC, 3);
QSP_VST2_ABI (kSpeakerLfe, 4);
QSP_VST2_ABI (kSpeakerLs, 5);
QSP_VST2_ABI (kSpeakerRs, 6);
QSP_VST2_ABI (kSpeakerLc, 7);
QSP_VST2_ABI (kSpeakerRc, 8);
QSP_VST2_ABI (kSpeakerS, 9);
QSP_VST2_ABI (kSpeakerSl, 10);
QSP_VST2_ABI (kSpeakerSr, 11);
QSP_VST2_ABI (kSpeakerTm, 12);
QSP_VST2_ABI (kSpeakerTfl, 13);
QSP_VST2_ABI (kSpeakerTfc, 14);
QSP_VST2_ABI (kSpeakerTfr, 15);
QSP_VST2_ABI (kSpeakerTrl, 16);
QSP_VST2_ABI (kSpeakerTrc, 17);
QSP_VST2_ABI (kSpeakerTrr, 18);
QSP_VST2_ABI (kSpeakerLfe2, 19);
// The largest 32-bit signed value, far from the small numbers of the real speaker types.
QSP_VST2_ABI (kSpeakerUndefined, 0x7FFFFFFF);
// The sign matters: an unsigned 32-bit constant with the same bits would widen to 4294967294 and
// fail this row.
QSP_VST2_ABI (kSpeakerArrUserDefined, -2);
QSP_VST2_ABI (kSpeakerArrEmpty, -1);
// Arrangement numbers are identifiers, not channel counts: mono is 0, stereo is 1 and
// kSpeakerArr51 is 15.
QSP_VST2_ABI (kSpeakerArrMono, 0);
QSP_VST2_ABI (kSpeakerArrStereo, 1);
QSP_VST2_ABI (kSpeakerArrStereoSurround, 2);
QSP_VST2_ABI (kSpeakerArrStereoCenter, 3);
QSP_VST2_ABI (kSpeakerArrStereoSide, 4);
QSP_VST2_ABI (kSpeakerArrStereoCLfe, 5);
QSP_VST2_ABI (kSpeakerArr30Cine, 6);
QSP_VST2_ABI (kSpeakerArr30Music, 7);
QSP_VST2_ABI (kSpeakerArr31Cine, 8);
QSP_VST2_ABI (kSpeakerArr31Music, 9);
QSP_VST2_ABI (kSpeakerArr40Cine, 10);
QSP_VST2_ABI (kSpeakerArr40Music, 11);
QSP_VST2_ABI (kSpeakerArr41Cine, 12);
QSP_VST2_ABI (kSpeakerArr41Music, 13);
QSP_VST2_ABI (kSpeakerArr50, 14);
QSP_VST2_ABI (kSpeakerArr51, 15);
QSP_VST2_ABI (kSpeakerArr60Cine, 16);
QSP_VST2_ABI (kSpeakerArr60Music, 17);
QSP_VST2_ABI (kSpeakerArr61Cine, 18);
QSP_VST2_ABI (kSpeakerArr61Music, 19);
QSP_VST2_ABI (kSpeakerArr70Cine, 20);
QSP_VST2_ABI (kSpeakerArr70Music, 21);
QSP_VST2_ABI (kSpeakerArr71Cine, 22);
QSP_VST2_ABI (kSpeakerArr71Music, 23);
QSP_VST2_ABI (kSpeakerArr80Cine, 24);
QSP_VST2_ABI (kSpeakerArr80Music, 25);
QSP_VST2_ABI (kSpeakerArr81Cine, 26);
QSP_VST2_ABI (kSpeakerArr81Music, 27);
QSP_VST2_ABI (kSpeakerArr102, 28);

#undef QSP_VST2_ABI

// Layouts the host and the plug-in share (64-bit). The header may be read inside
// a namespace, where <cstddef> cannot be included.
#define QSP_VST2_OFFSET(type, member) __builtin_offsetof (type, member)
// Adds up as label 64, flags 4, arrangementType 4, shortLabel 8 and future 48, in all 128 bytes;
// shortLabel starts at 64 + 4 + 4 = 72.
static_assert (sizeof (VstPinProperties) == 128 && QSP_VST2_OFFSET (VstPinProperties, flags) == 64
               && QSP_VST2_OFFSET (VstPinProperties, shortLabel) == 72, "VstPinProperties layout");
// Eight doubles fill 64 bytes and the two time-signature ints reach 72, where smpteOffset starts.
// The six ints end at 88, a multiple of 8, so no padding follows. Swapping the SMPTE fields would
// keep the size, which is why their offsets are checked too.
static_assert (sizeof (VstTimeInfo) == 88 && QSP_VST2_OFFSET (VstTimeInfo, smpteOffset) == 72
               && QSP_VST2_OFFSET (VstTimeInfo, smpteFrameRate) == 76 && QSP_VST2_OFFSET (VstTimeInfo, flags) == 84,
               "VstTimeInfo layout");
// FST declares this structure and the next, so these rows guard against a change of layout there.
// The MIDI bytes start at 24, with 8 bytes from there to the end.
static_assert (QSP_VST2_OFFSET (VstMidiEvent, midiData) == 24 && sizeof (VstMidiEvent) == 32, "VstMidiEvent layout");
// AEffect holds pointers ahead of uniqueID, so 112 holds with 8-byte pointers; a 32-bit build
// would stop here.
static_assert (QSP_VST2_OFFSET (AEffect, uniqueID) == 112, "AEffect layout");

#undef QSP_VST2_OFFSET
