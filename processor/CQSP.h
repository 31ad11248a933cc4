// The processor the host talks to: buses, block processing and MIDI routing,
// programs, state, the instrument library and loading.
#pragma once

#include "engine/MInstrument.h"
#include "processor/CEditorLink.h"
#include "processor/CLiveFigures.h"
#include "processor/CMeterLevels.h"
#include "processor/CParameterReflection.h"
#include "processor/CUserDialogs.h"
#include "gui/CSharedLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class CQSPGUI;

class CQSP : public juce::AudioProcessor,
             public QSEDelegate
{
public:
    CQSP();
    ~CQSP() override;

    // juce::AudioProcessor ------------------------------------------------------
    const juce::String getName() const override { return pluginName; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // QSEDelegate -------------------------------------------------------------
    bool onLoadProgress (float fraction, const std::string& groupName, const std::string& sampleName) override;
    void onGroupsChanged() override;
    void locateMissingSample (const std::string& path, char* result) override;
    void onParametersChanged() override;

    // For the editor ------------------------------------------------------------
    float getMeterLevel (int index) const;
    void resetMeters();
    /** Triggers the editor's asynchronous refresh, when there is an editor: at once
        on the message thread, at the editor's next poll from any other. Any thread,
        never locks off the message thread. */
    void refreshEditor();
    /** True while a load replaces the instrument's model and parameter blocks, and on
        a thread that shows engine values in the host parameters: either way a
        parameter's change leaves the engine alone. Any thread. */
    bool isReplacingModel() const { return replacingModel.load() || reflection.isReflectingOnThisThread(); }

    // Library and loading (CQSPLibrary.cpp, CQSPLoading.cpp) ------------------------
    void scanInstrumentFolders (const juce::String& folders);
    void loadInstrument (int index, juce::String path, juce::MemoryBlock enginePart, bool applyToRequestedInstrument);
    /** Loading thread: the file that replaces a missing sample, or empty. Searches
        the sample's folder and the remembered folders, then asks the user for a
        folder through the message thread and waits for the answer. */
    juce::String locateSampleFolder (const juce::String& samplePath);
    /** The first file matching the wildcard in any of the folders or below them. */
    static juce::String findFileInFolders (const juce::String& folders, const juce::String& fileName);
    /** A ";"-separated folder list (quoted parts may hold ";"), trimmed and unquoted. */
    static juce::StringArray splitFolderList (const juce::String& folders);
    /** Message thread: the instrument information box. */
    void showInstrumentInfo();
    /** The box's text; below the versions, the samples the instrument could not open. */
    juce::String instrumentInfoText() const;
    /** What the box shows below that text: the engine's figures as it plays now. */
    juce::String liveFiguresText() const;
    /** Names the first qsp::limits::maxListedMissingSamples and counts the rest. */
    static juce::String missingSamplesText (const std::vector<MMissingSample>& missing);
    juce::String getCurrentInstrumentPath() const;
    /** The ticket of the job requested last. Any thread. */
    int latestJobTicket() const { return lastTicket.load(); }

    // State (CQSPState.cpp) ----------------------------------------------------------
    /** Loading thread: puts the engine part of a state blob back into the instrument. */
    void applyParameterState (const juce::MemoryBlock& state);

    /** The settings key of the library folder list. */
    juce::String libraryKey() const { return vendorName + ":" + pluginName + ".instruments"; }

    /** Tests only: run at the two places where a host call and a load meet, so that
        a test can hold either side there and make a race show on any machine. */
    struct RaceHooks
    {
        /** Host call thread: after a call has looked whether a load is replacing
            the model, before it walks the model. */
        std::function<void()> afterModelCheck;
        /** Loading thread: just before a load begins to replace the model. */
        std::function<void()> beforeReplacingModel;
    };
    RaceHooks raceHooks;

    /** The dialogs this instance shows; tests put their own in place. */
    std::unique_ptr<CUserDialogs> nativeDialogs = CUserDialogs::createNative();
    CUserDialogs* dialogs = nativeDialogs.get();

    MInstrument instrument;
    juce::String vendorName { "Orvane Studio-VST" };
    juce::String pluginName { "KELDA-TRACE-V.01" };
    juce::Array<juce::File> instrumentFiles;
    juce::HashMap<juce::String, juce::String> instrumentNames;
    /** Why a library file cannot be loaded, under its full path: its header did not
        read in the scan, or a load of it failed since. Files that may load are absent. */
    juce::HashMap<juce::String, juce::String> instrumentProblems;
    juce::String instrumentProblem (const juce::String& path) const;
    juce::String getRequestedInstrumentPath() const;
    juce::String currentInstrumentPath;
    int currentProgramIndex = -1;
    juce::String requestedInstrumentPath;
    std::atomic<bool> isLoading { false };
    std::atomic<bool> lastLoadSucceeded { true };
    /** Why the last load failed, as the instrument reader said it; empty after a success. */
    juce::String lastLoadFailure() const;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    /** Shows the host the engine's values after restores and loads. */
    CParameterReflection reflection { *this };
    /** Shared by every instance and the framework's default while any instance lives. */
    juce::SharedResourcePointer<CSharedLookAndFeel> lookAndFeel;
    juce::String instrumentFolders;
    CMeterLevels meterLevels;
    /** Measured by the audio thread for the information box. */
    CLiveFigures liveFigures;
    /** The audio thread's only way to the editor. */
    CEditorLink editorLink;
    juce::ThreadPool loaderPool { 1, 0 };

    /** Tells the host that programs or parameter values changed, once it has
        prepared the plug-in. Until then a host may still be building its view of
        it on its own thread (JUCE's VST3 controller lists the parameters while it
        already listens for changes), and it reads the values itself when it is
        done. Message thread. */
    void updateHostDisplayOnceReady (const ChangeDetails& details);

private:
    class LoadJob;
    class StateJob;

    static BusesProperties outputBusLayout();

    // Loading
    void showLoadingOverlay (juce::Colour panelColour);
    void runLoadJob (const juce::String& path, int index, const juce::MemoryBlock& enginePart, int ticket);
    void runStateJob (const juce::MemoryBlock& enginePart, int ticket);
    void completeLoad (const juce::String& path, bool succeeded, const juce::String& failure);
    /** Marks a library file whose load failed as not loadable, for the menu. */
    void noteLoadProblem (const juce::String& path, const juce::String& problem);
    juce::String askForSampleFolder (const juce::String& fileName, const juce::String& remembered);

    // State
    void describeEngine (juce::MemoryBlock& destination);
    static juce::MemoryBlock stateBlob (const juce::String& path, const juce::MemoryBlock& enginePart);
    void holdState (const juce::String& path, juce::MemoryBlock blob, int ticket);
    void releaseHeldState (int ticket);
    void applyGroupState (const juce::MemoryBlock& state, int32_t groupCount);
    void showSavedParameters (const juce::MemoryBlock& state);

    // True while a load job replaces the instrument's model; the host's calls that
    // would walk the model (rate changes, reset, host parameters) leave it alone.
    std::atomic<bool> replacingModel { false };
    std::mutex replacingModelMutex;

    /** Held by a host call for the whole of its walk of the model, so that a load
        cannot begin replacing the model between the call's look and its walk. Not
        allowed while a load is replacing the model already. The walk never waits
        for the loading thread, so the load's wait for it is short. */
    class ModelWalk
    {
    public:
        explicit ModelWalk (CQSP& owner);
        bool allowed() const { return walkAllowed; }

    private:
        std::unique_lock<std::mutex> lock;
        bool walkAllowed;
    };
    std::optional<float> deferredSampleRate;
    /** Set by the first prepareToPlay; read on the message thread. */
    std::atomic<bool> hostHasPrepared { false };
    void beginReplacingModel();
    void endReplacingModel();

    // The library lists: changed by scans on the message thread, read by hosts'
    // program queries and by load requests on any thread.
    juce::CriticalSection libraryLock;
    // One load request at a time, whichever thread it comes from.
    juce::CriticalSection requestLock;
    // currentInstrumentPath, currentProgramIndex, requestedInstrumentPath (written
    // under requestLock too), the held state and the load failure below.
    juce::CriticalSection stateLock;
    // What the state describes while the engine cannot: a restore whose job has
    // not applied it yet, or the engine as it was before a load began replacing it
    // (kept when that load fails). Released when a load requested no earlier
    // succeeds. Empty when the engine itself is described.
    juce::MemoryBlock heldState;
    juce::String loadFailure;
    juce::String heldStatePath;
    int heldStateTicket = 0;
    // Every job gets the next ticket; loads also record theirs as the latest.
    std::atomic<int> lastTicket { 0 };
    std::atomic<int> latestLoadTicket { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CQSP)
};
