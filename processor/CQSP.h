// The processor the host talks to: buses, block processing and MIDI routing,
// programs, state, the instrument library and loading.
#pragma once

#include "engine/MInstrument.h"
#include "processor/CMeterLevels.h"
#include "processor/CUserDialogs.h"
#include "gui/CSharedLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class CQSPGUI;

class CQSP : public juce::AudioProcessor,
             public QSEDelegate
{
public:
    CQSP();
    ~CQSP() override;

    static constexpr int openFileLimit = 2048;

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

    // Library and loading ---------------------------------------------------------
    void scanInstrumentFolders (const juce::String& folders);
    void loadInstrument (int index, juce::String path, juce::MemoryBlock enginePart, bool applyToRequestedInstrument);

    /** The dialogs this instance shows; tests put their own in place. */
    CUserDialogs* dialogs = &CUserDialogs::native();

    /** The settings key of the library folder list. */
    juce::String libraryKey() const { return vendorName + ":" + pluginName + ".instruments"; }

    MInstrument instrument;
    juce::String vendorName { "Orvane Studio-VST" };
    juce::String pluginName { "KELDA-TRACE-V.01" };
    juce::Array<juce::File> instrumentFiles;
    juce::HashMap<juce::String, juce::String> instrumentNames;
    juce::String currentInstrumentPath;
    int currentProgramIndex = -1;
    juce::String requestedInstrumentPath;
    std::atomic<bool> isLoading { false };
    std::atomic<bool> lastLoadSucceeded { true };
    juce::String delegateText;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    /** Shared by every instance and the framework's default while any instance lives. */
    juce::SharedResourcePointer<CSharedLookAndFeel> lookAndFeel;
    juce::String instrumentFolders;
    CMeterLevels meterLevels;
    juce::ThreadPool loaderPool { 1, 0 };

private:
    static BusesProperties outputBusLayout();
    CQSPGUI* activeEditor();
    void forwardToEditor (CQSPGUI* editor, const juce::MidiMessage& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CQSP)
};
