// The three fixed parameter blocks of the engine. They are stored whole in
// instrument files and in the plug-in state, so their layout is a storage format:
// every size and offset is checked at compile time.
#pragma once

#include "engine/MRelaxed.h"
#include "engine/MStoredNumber.h"

#include <cstddef>
#include <cstdint>

// The modes the blocks store, by the numbers they are stored as. A stored field
// keeps its int32_t: a file or a state may hold any number, and one that names no
// mode equals none of these (each reader says what such a number does).
enum class MVoiceMode : int32_t { poly = 0, mono = 1, legato = 2 };
enum class MLfoTarget : int32_t { none = 0, pitch = 1, expression = 2, pan = 3 };
// With velocity as the source, MInstrument::triggerGroup writes lfoDepth itself on each group
// trigger, so the depth stored in the block lasts only until the next note.
enum class MLfoSource : int32_t { none = 0, modWheel = 1, afterTouch = 2, velocity = 3 };
// Only channel gives a started voice a tag: triggerGroup passes midiChannel + 1, so channel 0
// becomes tag 1 and tag 0 is left to mean no channel.
enum class MGroupActivation : int32_t { always = 0, channel = 1, note = 2, controller = 3, program = 4, manual = 5 };
// triggerGroup tests for stack alone: it starts samples until nextStackedSample returns null. Any
// other number, even one that names no mode such as 7, goes through pickSample and starts one
// sample at most.
enum class MSampleSelection : int32_t { stack = 0, roundRobin = 1, randomRobin = 2, totalRandom = 3 };
enum class MLoopMode : int32_t { none = 0, oneShot = 1, loop = 2 };

// No member has an initialiser, so a block declared without braces holds indeterminate values
// until it is filled. A new field has to come out of the reserved tail: an int32_t at 192 leaves
// 396 reserved bytes at 196 and the size at 592. The table MParameterFields::instrument needs the
// same entry in the same place, or its coversBlock check stops the build.
struct MInstrumentParams
{
    int32_t streamBufferFrames;        // 0   frames per stream buffer and per preload
    int32_t streamBufferFramesSetting; // 4
    int32_t sixteenBit;                // 8   samples held as 16-bit integers, else floats
    int32_t sixteenBitSetting;         // 12
    int32_t diskStreaming;             // 16  voices stream from disk
    int32_t diskStreamingSetting;      // 20
    int32_t polyphony;                 // 24
    int32_t polyphonySetting;          // 28
    int32_t interpolation;             // 32  0 Low, 1 Mid, 2 High
    int32_t velocityCurve;             // 36  0 Normal, 1 Weak, 2 Strong
    // MInstrument::findVoice compares this with mono and legato only, so an unknown number such as
    // 9 plays like poly: a free voice is taken, or else the oldest is stolen.
    int32_t voiceMode;                 // 40  MVoiceMode
    // Like the other floats here, this may arrive from a file as NaN or infinity;
    // MParameterFields::clearNonFiniteFloats sets such values to 0.
    float glideTimeMs;                 // 44
    float gainDb;                      // 48
    float pan;                         // 52
    int32_t lfoShape;                  // 56
    int32_t lfoTarget;                 // 60  MLfoTarget
    int32_t lfoDepthSource;            // 64  MLfoSource
    float lfoRateHz;                   // 68
    // Overwritten while playing when lfoDepthSource is velocity: the new depth is the entry at
    // velocity & 0x7F of the curve that velocityCurve selects.
    float lfoDepth;                    // 72
    float reverbSend;                  // 76
    int32_t velocityFloorDb;           // 80
    int32_t velocityTopTrimDb;         // 84
    // Holds the place of four bytes so that filterType stays at 92. As a byte array it gets the
    // field type bytes, which load reads as 0 and store refuses.
    uint8_t unused88[4];               // 88  stored and preserved
    int32_t filterType;                // 92  0 None, 1 Low Pass, 2 High Pass
    // For example, 0.5 stands for 20 + 9990 = 10010 Hz.
    float filterCutoff;                // 96  normalised, Hz = 20 + 19980 x
    // Unsigned, because an opaque colour such as 0xFF000000 is above the int32_t maximum, and
    // MParameterFields::store refuses a value outside the field's type.
    uint32_t panelColour;              // 100 ARGB
    int32_t clipOutput;                // 104
    int32_t distortionOn;              // 108
    float distortionDrive;             // 112
    float distortionGain;              // 116
    float distortionMix;               // 120
    // In force from 1 to 127; any other value leaves the played velocity. With 100 here and a note
    // played at 30, the sample is picked for 30 and started at 100.
    int32_t fixedVelocity;             // 124
    int32_t convolutionOn;             // 128
    int32_t delaySyncRight;            // 132
    int32_t delayOn;                   // 136
    float delayTimeSec;                // 140
    int32_t delaySyncLeft;             // 144
    float delayFeedback;               // 148
    float delayMix;                    // 152
    int32_t chorusOn;                  // 156
    float chorusFrequency;             // 160
    float chorusMod;                   // 164
    float chorusMix;                   // 168
    int32_t reverbOn;                  // 172
    float reverbSize;                  // 176
    float reverbDamping;               // 180
    float reverbWidth;                 // 184
    float reverbMix;                   // 188
    // The 48 four-byte slots before it end at 192, and 192 + 400 gives the 592 bytes asserted
    // below.
    uint8_t reserved[400];             // 192 stored and preserved

    // The modes, read relaxed (other threads store them).
    MVoiceMode voiceModeNow() const { return MVoiceMode (qsp::relaxedLoad (voiceMode)); }
    // The cast is defined for every stored number because the enum's underlying type is fixed. A
    // relaxed read puts no order between fields: a new target may be seen together with an old
    // depth or rate.
    MLfoTarget lfoTargetNow() const { return MLfoTarget (qsp::relaxedLoad (lfoTarget)); }
    MLfoSource lfoDepthSourceNow() const { return MLfoSource (qsp::relaxedLoad (lfoDepthSource)); }
};

// The widest member has four bytes, so the size need only be a multiple of 4: 24 fields make 96
// bytes, and 484 reserved bytes bring it to 580.
struct MGroupParams
{
    int32_t activation;          // 0   MGroupActivation
    int32_t midiChannel;         // 4
    int32_t switchNote;          // 8
    int32_t switchController;    // 12
    int32_t switchLow;           // 16
    int32_t switchHigh;          // 20
    int32_t switchProgram;       // 24
    int32_t selection;           // 28  MSampleSelection
    float attackScale;           // 32
    float decayScale;            // 36
    float sustainScale;          // 40
    float releaseScale;          // 44
    int32_t lowKey;              // 48
    int32_t highKey;             // 52
    // High comes before low here, the reverse of the keys above; the storage order must stay so.
    int32_t highVelocity;        // 56
    int32_t lowVelocity;         // 60
    int32_t releaseTrigger;      // 64
    float releaseTriggerDecayMs; // 68
    float gainDb;                // 72
    int32_t muted;               // 76
    int32_t outputBus;           // 80
    float pan;                   // 84
    int32_t active;              // 88
    float transpose;             // 92
    uint8_t reserved[484];       // 96

    // The modes, read relaxed (other threads store them).
    MGroupActivation activationNow() const { return MGroupActivation (qsp::relaxedLoad (activation)); }
    MSampleSelection selectionNow() const { return MSampleSelection (qsp::relaxedLoad (selection)); }
};

// The uint64_t members give this block an alignment of 8. Six int32_t fields put startFrame at 24
// without padding, and the total of 608 is a multiple of 8, so no hidden bytes follow the tail.
struct MSampleParams
{
    int32_t rootKey;       // 0
    int32_t lowKey;        // 4
    int32_t highKey;       // 8
    int32_t highVelocity;  // 12
    int32_t lowVelocity;   // 16
    int32_t loopMode;      // 20  MLoopMode
    uint64_t startFrame;   // 24
    uint64_t endFrame;     // 32
    uint64_t loopStart;    // 40
    uint64_t loopEnd;      // 48
    float gainDb;          // 56
    float pan;             // 60
    float attackMs;        // 64
    float decayMs;         // 68
    float sustainDb;       // 72
    float releaseMs;       // 76
    float fineTuneCents;   // 80
    int32_t fixedPitch;    // 84
    int32_t ignoreVelocity; // 88
    // 0 means no choke group. Otherwise MInstrument::startSample kills every active voice whose
    // sample has the same number, whichever sample group it belongs to, before it looks for a
    // voice.
    int32_t chokeGroup;    // 92
    int32_t loopCrossfade; // 96
    // Starts at 100, which is not a multiple of 8: a uint64_t taken from its front would move to
    // 104 and leave a gap that coversBlock rejects.
    uint8_t reserved[508]; // 100

    /** Set while loading, with rendering suspended: a plain read. */
    MLoopMode loopModeNow() const { return MLoopMode (loopMode); }
};

// The size alone would not notice two four-byte fields changing places, which is why offsets are
// pinned as well.
static_assert (sizeof (MInstrumentParams) == 592);
static_assert (offsetof (MInstrumentParams, interpolation) == 32);
static_assert (offsetof (MInstrumentParams, glideTimeMs) == 44);
static_assert (offsetof (MInstrumentParams, gainDb) == 48);
static_assert (offsetof (MInstrumentParams, pan) == 52);
static_assert (offsetof (MInstrumentParams, lfoRateHz) == 68);
static_assert (offsetof (MInstrumentParams, lfoDepth) == 72);
static_assert (offsetof (MInstrumentParams, reverbSend) == 76);
static_assert (offsetof (MInstrumentParams, velocityFloorDb) == 80);
static_assert (offsetof (MInstrumentParams, velocityTopTrimDb) == 84);
static_assert (offsetof (MInstrumentParams, filterType) == 92);
static_assert (offsetof (MInstrumentParams, filterCutoff) == 96);
static_assert (offsetof (MInstrumentParams, panelColour) == 100);
static_assert (offsetof (MInstrumentParams, clipOutput) == 104);
static_assert (offsetof (MInstrumentParams, distortionOn) == 108);
static_assert (offsetof (MInstrumentParams, fixedVelocity) == 124);
static_assert (offsetof (MInstrumentParams, convolutionOn) == 128);
static_assert (offsetof (MInstrumentParams, delaySyncRight) == 132);
static_assert (offsetof (MInstrumentParams, delayOn) == 136);
static_assert (offsetof (MInstrumentParams, delayTimeSec) == 140);
static_assert (offsetof (MInstrumentParams, delaySyncLeft) == 144);
static_assert (offsetof (MInstrumentParams, delayFeedback) == 148);
static_assert (offsetof (MInstrumentParams, chorusOn) == 156);
static_assert (offsetof (MInstrumentParams, chorusFrequency) == 160);
static_assert (offsetof (MInstrumentParams, chorusMod) == 164);
static_assert (offsetof (MInstrumentParams, reverbOn) == 172);
static_assert (offsetof (MInstrumentParams, reverbMix) == 188);
// Fails when a field is added in front, even if the tail was shortened to keep the size.
static_assert (offsetof (MInstrumentParams, reserved) == 192);

static_assert (sizeof (MGroupParams) == 580);
static_assert (offsetof (MGroupParams, selection) == 28);
static_assert (offsetof (MGroupParams, attackScale) == 32);
static_assert (offsetof (MGroupParams, releaseScale) == 44);
static_assert (offsetof (MGroupParams, lowKey) == 48);
static_assert (offsetof (MGroupParams, highVelocity) == 56);
static_assert (offsetof (MGroupParams, releaseTrigger) == 64);
static_assert (offsetof (MGroupParams, gainDb) == 72);
static_assert (offsetof (MGroupParams, outputBus) == 80);
static_assert (offsetof (MGroupParams, pan) == 84);
static_assert (offsetof (MGroupParams, active) == 88);
static_assert (offsetof (MGroupParams, transpose) == 92);
static_assert (offsetof (MGroupParams, reserved) == 96);

static_assert (sizeof (MSampleParams) == 608);
static_assert (offsetof (MSampleParams, loopMode) == 20);
static_assert (offsetof (MSampleParams, startFrame) == 24);
static_assert (offsetof (MSampleParams, loopEnd) == 48);
static_assert (offsetof (MSampleParams, gainDb) == 56);
static_assert (offsetof (MSampleParams, releaseMs) == 76);
static_assert (offsetof (MSampleParams, fineTuneCents) == 80);
static_assert (offsetof (MSampleParams, chokeGroup) == 92);
static_assert (offsetof (MSampleParams, loopCrossfade) == 96);
static_assert (offsetof (MSampleParams, reserved) == 100);
