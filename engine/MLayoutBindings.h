// The binding codes of a layout: the number a control carries in its attribute "2"
// to say what it stands for. Each kind of control has its own codes, so one number
// means one thing on a knob and another on a combo box. A layout is outside input:
// any int converts to these enums (their underlying type is int), and a code that
// names no binding matches none of them and does nothing. Meters carry the output
// channel they show (1 to 34) and keyboards their MIDI channel instead.
#pragma once

#include "engine/MStoredNumber.h"

enum class MLabelBinding : int
{
    instrumentName = 1,
    groupName = 2,
    activeGroups = 3,
};

enum class MButtonBinding : int
{
    instrumentMenu = 1,
    groupMenu = 2,
    chooseInstrument = 3,
    previousInstrument = 4,
    nextInstrument = 5,
    previousGroup = 6,
    nextGroup = 7,
    instrumentInfo = 8,
    allSoundOff = 9,
    note = 10,
    website = 11,
    groupReleaseTrigger = 100,
    groupMuted = 101,
    groupActive = 102,
    distortionOn = 200,
    delayOn = 201,
    chorusOn = 202,
    reverbOn = 203,
    convolutionOn = 204,
};

/** Knobs and faders. */
enum class MKnobBinding : int
{
    glide = 1,
    gain = 2,
    pan = 3,
    lfoRate = 4,
    lfoDepth = 5,
    reverbSend = 6,
    velocityFloor = 7,
    velocityTopTrim = 8,
    bend = 9,
    filterCutoff = 10,
    fixedVelocity = 11,
    groupGain = 100,
    groupAttack = 101,
    groupDecay = 102,
    groupSustain = 103,
    groupRelease = 104,
    groupReleaseTriggerDecay = 105,
    groupPan = 106,
    groupTranspose = 107,
    /** 200 + n is MIDI controller n; 328 to 399 name none. */
    firstController = 200,
    lastController = 399,
    distortionDrive = 400,
    distortionGain = 401,
    distortionMix = 402,
    delayTime = 405,
    delayFeedback = 406,
    delayMix = 407,
    chorusFrequency = 408,
    chorusMod = 409,
    chorusMix = 410,
    reverbSize = 411,
    reverbDamping = 412,
    reverbWidth = 413,
    reverbMix = 414,
};

enum class MComboBinding : int
{
    interpolation = 1,
    velocityCurve = 2,
    voiceMode = 3,
    lfoShape = 4,
    lfoTarget = 5,
    lfoDepthSource = 6,
    filterType = 7,
    groupActivation = 100,
    groupSelection = 101,
    groupOutputBus = 102,
    delaySyncLeft = 200,
    delaySyncRight = 201,
};
