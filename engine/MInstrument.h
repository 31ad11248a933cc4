// The sound engine for one loaded instrument: its model of groups and samples, the
// event queue, voices, LFO, master filter and effect rack.
//
// Its state is private; callers use the entry points below, grouped by the thread
// that may call them:
//  - audio thread: render() and the few calls the audio callback makes around it;
//  - any thread, lock-free: the parameter blocks (relaxed loads and stores), group
//    changes and stores by index, the events, the counters. None of them locks or
//    waits: events and group changes go into bounded lock-free queues (MEventQueue,
//    MBoundedRing) that the audio thread empties at the start of each block, and
//    while audio is idle postChange() applies the changes itself (the delegate's
//    callbacks are its own). Derived state (gains, LFO, filter coefficients, rack
//    settings, sample coefficients) is recomputed only by the audio thread, at the
//    start of a block or right after an event that changed it, so it never tears;
//  - control thread (construction, loads, the model's queries and edits): the
//    queries take the model lock themselves, or hold it for a GroupsView;
//  - streaming thread: serviceStreams().
// Debug builds check that control-thread entry points are not called from inside a
// render and that the audio-thread ones are not called while holding a view.
#pragma once

#include "effects/MEffectRack.h"
#include "engine/EngineEvent.h"
#include "engine/MBoundedRing.h"
#include "engine/MChangeOwner.h"
#include "engine/MEventAdmission.h"
#include "engine/MEventQueue.h"
#include "engine/MFilterSection.h"
#include "engine/MGroup.h"
#include "engine/MGroupListGuard.h"
#include "engine/MLFO.h"
#include "engine/MMissingSamples.h"
#include "engine/MParameterBlocks.h"
#include "engine/MRandom.h"
#include "engine/MRelaxed.h"
#include "engine/MThreadRole.h"
#include "engine/MVoice.h"
#include "engine/QSEDelegate.h"
#include "engine/QSEThreadClient.h"
#include "platform/QspPlatform.h"
#include "platform/QspVersion.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MInstrument : public QSEThreadClient
{
public:
    MInstrument();
    ~MInstrument() override;

    MInstrument (const MInstrument&) = delete;
    MInstrument& operator= (const MInstrument&) = delete;

    static constexpr int engineVersion() { return qsp::version::engineNumber; }
    /** After this long without a block, postChange() applies group changes itself. */
    static constexpr double audioIdleMs = 200.0;

    class GroupsView;

    // Audio thread ===============================================================
    // Never while the calling thread holds a GroupsView.

    /** Renders one block: the events queued for it at their samples, the voices,
        filter, rack and clipper. */
    void render (float* const* channels, int numChannels, int numSamples);
    /** The host's tempo and the denominator of its time signature. */
    void setTempo (float bpm, int32_t denominator);
    /** Switches between live and offline rendering (or while rendering is stopped).
        Offline, the clock follows the rendered samples and streaming voices wait
        for their refills instead of missing them. */
    void setOffline (bool isOffline);
    /** Releases the voices that play (all of them, or the held ones); fast kills
        them. Audio thread, or while rendering is stopped; nothing while the
        instrument is being destroyed. */
    void releaseVoices (bool heldOnly, bool fast);

    /** What the voices are doing after a block. */
    struct VoiceFigures
    {
        int playing = 0;
        uint64_t missedRefillDeadlines = 0;
    };
    /** Audio thread, after render(). */
    VoiceFigures voiceFigures() const noexcept;

    /** The sample rate the instrument renders at: audio thread, or the control
        thread (setSampleRate() changes it only while rendering is stopped). */
    float getSampleRate() const noexcept { return sampleRate; }

    // Any thread, lock-free ======================================================

    /** The instrument's parameter block. Other threads read and write its fields
        with qsp::relaxedLoad / relaxedStore and then call updateParameters(). */
    MInstrumentParams& parameters() noexcept { return params; }
    const MInstrumentParams& parameters() const noexcept { return params; }
    /** Asks for everything derived from the parameters to be recomputed at the
        next block, and tells the delegate. Never locks. */
    void updateParameters();
    /** Asks for the group's sample coefficients to be recomputed. Never locks. */
    void requestGroupUpdate (int groupIndex);
    /** Stores one field of the group's block and asks for its samples to be
        recomputed; false when there is no such group, or while the group list is
        being replaced (the change is dropped with the old groups). Never locks. */
    bool storeGroupField (int groupIndex, float MGroupParams::*field, float value);
    /** Hands a group change to the audio thread; while no block has run for
        audioIdleMs, applies the queued changes on the calling thread instead, as
        the audio thread would (applyChangesWhileAudioIdle). Not the audio thread. */
    void postChange (EngineChange change);
    /** Applies the queued group changes here and now when audio has been idle for
        audioIdleMs and neither a block nor a replacement of the group list is
        running; true when it did. Never waits for the audio thread. Not the audio
        thread. */
    bool applyChangesWhileAudioIdle();

    /** MIDI for the next block at the given sample (-1: its start), into the
        bounded lock-free event queue. */
    void addEvent (int status, int channel, int data1, int data2, int offset);
    void addMidi (const uint8_t* bytes, int offset);
    /** Queues a reset of every controller but the kept ones, as addEvent(). */
    void resetControllers();
    /** What full queues could not keep since the instrument was made. */
    MDroppedEvents droppedEvents() const { return eventQueue.dropped(); }
    /** Refills that could not read their frames (the file gone, moved, replaced or
        no longer readable): each left its buffer silent. */
    uint64_t failedStreamReads() const { return streamReadFailures.load (std::memory_order_relaxed); }

    /** The panel's bend wheel (-1..1), stored relaxed, as pitch-bend events store
        the target on the audio thread. */
    void setBendValue (float value);
    float getBendValue() const noexcept { return qsp::relaxedLoad (bendValue); }
    /** The bend wheel's range in semitones, as the last range controller set it. */
    int32_t getBendRangeSemitones() const noexcept { return qsp::relaxedLoad (bendRangeSemitones); }
    /** A controller's last value (0..127), as the audio thread stored it. */
    int controllerValueOf (int controller) const noexcept
    {
        return controller >= 0 && controller < 128 ? qsp::relaxedLoad (controllerValue[controller]) : 0;
    }

    /** The engine's clock for the threads that do not render (streaming, loading):
        offline it is the time at the end of the last rendered block, which the
        audio thread publishes. */
    double clockMs() const
    {
        if (offline.load (std::memory_order_relaxed))
            return publishedOfflineMs.load (std::memory_order_relaxed);
        return qsp::millisecondClock();
    }

    /** Selects the literal per-sample renderer instead of the block renderer (both
        give identical output; the per-sample one is the reference). */
    void useReferenceRenderer (bool on) noexcept { referenceRenderer.store (on, std::memory_order_relaxed); }
    /** The block renderer takes eight samples at once where the processor has
        256-bit vectors; off, it keeps to four (as on processors without them). */
    void useWideVectors (bool on) noexcept { wideVectors.store (on, std::memory_order_relaxed); }

    // Control thread =============================================================
    // Construction, loads, and the model's queries and edits: never from inside a
    // render. Edits of the group list (load, clear, createDefault, addGroup,
    // allocateVoices, setSampleRate) run only while rendering is stopped (the
    // processor suspends processing around them); the queries below take the
    // model lock themselves, so any control thread may call them while a load runs.

    void setDelegate (QSEDelegate* newDelegate) { delegate = newDelegate; }
    QSEDelegate* getDelegate() const { return delegate; }

    void resetParameters();
    void clear();
    void createDefault();
    MGroup* addGroup (const std::string& groupName);
    void allocateVoices();
    /** Not while rendering: the processor's callback lock is held around it. */
    void setSampleRate (float rate);

    /** Reads an instrument file (UTF-8 path) into the model; loading thread, with
        audio processing suspended. False, with the model cleared, also when a
        sample's audio cannot be had in memory. */
    bool load (const std::string& path);
    /** Why the last load returned false (which part of the file, at which byte, what
        was expected there); empty after a load that succeeded. The loading thread. */
    const std::string& lastLoadFailure() const { return loadFailure; }
    /** Reads the start of an instrument file: sets text to its name (which 0) or
        vendor (which non-zero) and returns its panel colour; 0 on failure. */
    int32_t peekHeader (const std::string& path, std::string& text, int which) const;
    /** Why the start of an instrument file cannot be read (as lastLoadFailure says
        it); empty when its header reads. */
    std::string headerProblem (const std::string& path) const;
    /** Closes the sound files of samples not read for a second while more than
        1000 WAV files are open. Loading thread. */
    void closeIdleSampleFiles();
    /** Takes the queued events out as the next block would, in the order it would
        handle them. Not while rendering. */
    std::vector<EngineEvent> takeQueuedEvents();

    /** The instrument's texts and picture, copied under the model lock (a load may
        be replacing them on the loading thread). */
    std::string name() const;
    std::string vendor() const;
    std::string comment() const;
    std::string layoutXml() const;
    std::vector<uint8_t> backgroundImage() const;
    /** The panel's picture and layout, copied together. */
    struct Panel
    {
        std::vector<uint8_t> backgroundImage;
        std::string layoutXml;
    };
    Panel panel() const;
    void setName (std::string text);
    void setVendor (std::string text);
    void setComment (std::string text);
    void setLayoutXml (std::string text);
    void setBackgroundImage (std::vector<uint8_t> picture);

    /** The samples the loaded file names that could not be opened; read from any
        thread but the audio thread (it copies under its own lock). */
    const MMissingSamples& missingSamples() const noexcept { return missing; }

    /** A view of the groups that holds the model lock for its life, so neither a
        load nor a clear can change the list under it. */
    GroupsView viewGroups();

    /** The group list without the lock: on the thread that loads (tools, the
        loading thread), or within a GroupsView. Other threads use viewGroups(). */
    int groupCount() const { return (int) groups.size(); }
    MGroup* groupAt (int index) const;
    MGroup* currentGroup() const { return current.load (std::memory_order_relaxed); }
    MGroup* setCurrentGroup (int index);
    int currentGroupIndex() const;
    /** Audio thread, or while rendering is stopped; other threads read the
        group's params.active (relaxedLoad) instead of walking the list. */
    bool isGroupActive (const MGroup* group) const;
    /** Direct changes of the active list: audio thread, or owner thread while
        rendering is stopped. */
    void activateGroup (MGroup* group);
    void deactivateGroup (MGroup* group);

    // Streaming thread ===========================================================
    void serviceStreams() override;

private:
    friend class MInstrumentTestAccess;
    // The engine's own parts read the instrument-wide state in their per-sample paths.
    friend class MVoice;
    friend class MDSVoice;
    friend class MSample;
    friend class MGroup;

    /** The instrument-wide values voices read, as they stand now. */
    MFrameContext frameContext() const;

    /** The engine's millisecond clock, to the sample: the system's while playing
        live; while rendering offline it follows the rendered samples, so renders
        repeat. Audio thread (or while rendering is stopped). */
    double nowMs() const
    {
        if (offline.load (std::memory_order_relaxed))
            return offlineClockMs + (double) (offlineFrames.load (std::memory_order_relaxed) + (uint64_t) renderPosition)
                                        * 1000.0 / (double) sampleRate;
        return qsp::millisecondClock();
    }

    /** Recomputes derived state that other threads asked for. Audio thread, or the
        owner thread while rendering is stopped. */
    void applyPendingUpdates();

    std::atomic<bool> referenceRenderer { false };
    std::atomic<bool> wideVectors { true };

    // Model state ---------------------------------------------------------------
    MInstrumentParams params {};
    std::string instrumentName { "Untitled" };
    std::string instrumentVendor { "Brantwell" };
    std::vector<uint8_t> picture;
    std::string instrumentComment;
    std::string layout;
    /** The instrument file that embedded samples read from: held while any sample
        made from it exists, closed by clear() once the samples are gone. */
    std::shared_ptr<std::FILE> instrumentFile;
    std::string loadFailure;
    /** Emptied with the model by clear(). */
    MMissingSamples missing;
    std::vector<std::unique_ptr<MGroup>> groups;
    std::vector<std::unique_ptr<MVoice>> voices;

    /** The events of the block being rendered (audio thread). */
    std::vector<EngineEvent> dueEvents;
    std::vector<MGroup*> activeGroups;
    std::vector<MVoice*> voiceTable;

    uint8_t noteVelocity[128];
    double noteOnTimeMs[128];
    uint8_t controllerValue[128];
    uint8_t program = 0;
    int eventIndex = 0;

    std::atomic<bool> suspended { false };
    bool sustainDown = false;
    double blockStartMs = 0.0;
    int lastNote = 60;
    /** Held by the owner thread while it changes the group list, the texts or the
        background picture, and by every GroupsView and text copy. The audio thread
        never takes it (it does not run while the list changes); writers by index
        from other threads go through storeGroupField() instead. */
    mutable qsp::Mutex modelMutex;

    /** Held by the streaming thread for a whole service pass and by the owner
        thread while it rebuilds the voices. */
    qsp::Mutex streamMutex;
    /** Offline rendering: a streaming voice waits for its refill instead of
        missing it, so renders repeat exactly. */
    std::atomic<bool> waitForRefills { false };
    /** Counted by the streaming thread over the instrument's life. */
    std::atomic<uint64_t> streamReadFailures { 0 };
    std::atomic<bool> offline { false };
    double offlineClockMs = 0.0;
    std::atomic<uint64_t> offlineFrames { 0 };
    /** nowMs() at the end of the last offline block, for clockMs(). */
    std::atomic<double> publishedOfflineMs { 0.0 };

    MLFO lfo;
    MFilterSection filterLeft, filterRight;
    bool filterActive = false;
    MEffectRack effects;
    float tempoBpm = 120.0f;
    int32_t beatUnit = 4;

    float bendRatio = 1.0f, bendTargetRatio = 1.0f;
    bool bendMoving = false;
    float bendValue = 0.0f;
    int32_t bendRangeSemitones = 2;
    float panLeft = 1.0f, panRight = 1.0f;
    float masterGain = 1.0f, masterGainTarget = 1.0f;
    float sampleRate = 44100.0f;
    /** Drawn from by the random selection rules; audio thread. */
    MRandom random { qsp::millisecondClock(), this };
    /** Where the random choices start at each offline render: the same for every
        render of this instrument (and for the n-th instrument of every run), so
        exports repeat exactly. */
    const uint64_t offlineSeed;

    /** Handles the events due at this sample (all remaining ones at the last sample). */
    void processEvents (int sampleIndex, bool lastSample);
    void handleEvent (const EngineEvent& event);
    void updateGroupActivation (int type, int channel, int data1);
    void setGroupActive (MGroup* group, bool shouldBeActive);
    void triggerGroup (MGroup& group, int note, int velocity);
    void startSample (MSample* sample, int note, int velocity, int channelTag);
    void chokeVoices (int chokeGroup);
    MVoice* findVoice();
    int releaseTriggerVelocity (const MGroup& group, int note) const;
    void releaseNote (int note, int channel);
    void handleController (int controller, int value);
    void setEveryGroupScale (float MGroupParams::*scale, float value);

    void applyParameters();
    MFrameContext stepSharedValues();
    void renderSample (int i);
    void renderSegments (int numSamples);
    void renderSpan (int first, int count);
    void filterAndClipAux (int first, int count);
    /** Runs the rack and the clipper over the main pair's samples mixed so far. */
    void finishMainPair (int upTo);

    // The block being rendered (audio thread).
    float* const* renderChannels = nullptr;
    int renderChannelCount = 0;
    int renderPosition = 0;
    int rackRunStart = 0;
    bool rendering = false;

    // Shared per-sample values of one run of the block renderer.
    static constexpr int spanLength = 256;
    MFrameContext spanFrames[spanLength];
    float spanMasterGain[spanLength];
    float spanPanLeft[spanLength];
    float spanPanRight[spanLength];
    void drainQueues();
    /** Applies what postChange() queued: whoever changeOwner lets. */
    void applyQueuedChanges();
    /** Owner thread, while the group list is being replaced: the queued changes
        name groups that are about to go. */
    void discardQueuedChanges();
    void applyChange (const EngineChange& change);

    /** Keeps lock-free lookups by index (storeGroupField, requestGroupUpdate) out
        of the group list while clear() and addGroup() change it. */
    MGroupListGuard groupListGuard;
    /** Who applies the queued group changes: the audio thread while it renders a
        block, or applyChangesWhileAudioIdle(). */
    MChangeOwner changeOwner;
    /** The system clock at the start of the last block rendered (never: far past). */
    std::atomic<double> lastBlockStartMs { std::numeric_limits<double>::lowest() };

    MEventQueue eventQueue;
    /** Group changes, applied by whoever changeOwner lets; more than a block's
        capacity are dropped. */
    MBoundedRing<EngineChange, MEventQueue::capacity> changeQueue;
    QSEDelegate* delegate = nullptr;
    std::atomic<MGroup*> current { nullptr };
    std::atomic<bool> parametersDirty { false };
    std::atomic<bool> groupsDirty { false };
};

/** The groups as a control thread sees them: the view holds the model lock for its
    life, so the list and every group in it stay valid while it exists (a load or a
    clear waits for it). While a load is reading a new group list the view is
    unavailable and shows no groups: they are not complete yet. Control thread;
    keep a view only for one walk (the loading thread waits on it). */
class MInstrument::GroupsView
{
public:
    /** False while a load replaces the group list. */
    bool available() const noexcept { return settled; }
    int count() const noexcept { return settled ? instrument->groupCount() : 0; }
    /** Null when there is no such group (or the view is unavailable). */
    MGroup* at (int index) const noexcept { return settled ? instrument->groupAt (index) : nullptr; }
    MGroup* current() const noexcept { return settled ? instrument->currentGroup() : nullptr; }
    int currentIndex() const { return settled ? instrument->currentGroupIndex() : -1; }
    /** Makes the group the one the panel's group controls address (none, and
        null, when there is no such group). Nothing while unavailable. */
    MGroup* select (int index) { return settled ? instrument->setCurrentGroup (index) : nullptr; }

    auto begin() const noexcept { return settled ? instrument->groups.cbegin() : instrument->groups.cend(); }
    auto end() const noexcept { return instrument->groups.cend(); }

    GroupsView (const GroupsView&) = delete;
    GroupsView& operator= (const GroupsView&) = delete;

private:
    friend class MInstrument;
    explicit GroupsView (MInstrument& owner);

    std::unique_lock<qsp::Mutex> lock;
    MInstrument* instrument;
    bool settled;
#ifndef NDEBUG
    MThreadRole::ModelView role;
#endif
};
