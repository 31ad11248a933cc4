#include "processor/CQSP.h"

#include "gui/CQSPGUI.h"
#include "platform/QspPaths.h"
#include "platform/QspPlatform.h"
#include "processor/CQSPParameters.h"
#include "processor/CSettingsFile.h"

#include <xmmintrin.h>

juce::AudioProcessor::BusesProperties CQSP::outputBusLayout()
{
    auto buses = juce::AudioProcessor::BusesProperties().withOutput ("Main", juce::AudioChannelSet::stereo(), true);
    for (int k = 1; k <= 15; ++k)
        buses = buses.withOutput ("Aux " + juce::String (k), juce::AudioChannelSet::stereo(), true);
    return buses;
}

CQSP::CQSP() : juce::AudioProcessor (outputBusLayout())
{
    settingsFile = CSettingsFile::open();
    resetMeters();

    // Flush denormal results and treat denormal inputs as zero on this thread for good.
    _mm_setcsr (_mm_getcsr() | 0x8040);

    instrumentFolders = juce::String::fromUTF8 (
        qsp::defaultLibraryFolder (qsp::thisModulePath(), qsp::nativePathStyle()).c_str());

    const auto storedFolders = settingsFile->getValue (libraryKey(), {});
    if (storedFolders.isNotEmpty() && juce::File::isAbsolutePath (storedFolders)
        && juce::File (storedFolders).isDirectory())
        instrumentFolders = storedFolders;

    instrument.setDelegate (this);
    isLoading = false;
    lastLoadSucceeded = true;

    scanInstrumentFolders (instrumentFolders);
    CQSPParameters::addTo (*this);
    reflection.parametersAdded();
}

CQSP::~CQSP()
{
    // The running job is told to stop: a load gives up at its next sample and a
    // wait for the message thread gives up at once, so this wait is short. Only
    // then do the settings and the dialogs that job may use go.
    loaderPool.removeAllJobs (true, -1);
    nativeDialogs.reset();
    settingsFile.reset();
}

CQSP::ModelWalk::ModelWalk (CQSP& owner) : lock (owner.replacingModelMutex), walkAllowed (! owner.replacingModel)
{
    if (owner.raceHooks.afterModelCheck)
        owner.raceHooks.afterModelCheck();
}

void CQSP::prepareToPlay (double sampleRate, int)
{
    hostHasPrepared.store (true);
    const juce::ScopedLock lock (getCallbackLock());
    const ModelWalk walk (*this);
    // A load replacing the groups takes the rate over when it is done.
    if (! walk.allowed())
    {
        deferredSampleRate = (float) sampleRate;
        return;
    }
    instrument.setSampleRate ((float) sampleRate);
}

void CQSP::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const bool realtime = ! isNonRealtime();
    instrument.setOffline (! realtime);
    const bool mirrorOnEditor = realtime && editorLink.isShowing();

    for (const auto metadata : midi)
    {
        if (metadata.numBytes > 3)
            continue;

        const auto* bytes = metadata.data;
        const int type = bytes[0] & 0xF0;
        if (mirrorOnEditor && (type == 0x80 || type == 0x90 || type == 0xB0 || type == 0xE0))
            editorLink.pushMidi (bytes, metadata.numBytes);

        instrument.addEvent (type, bytes[0] & 0x0F,
                             metadata.numBytes > 1 ? bytes[1] : 0,
                             metadata.numBytes > 2 ? bytes[2] : 0,
                             metadata.samplePosition);
    }
    midi.clear();

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            const double bpm = position->getBpm().orFallback (120.0);
            const auto signature = position->getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
            instrument.setTempo ((float) bpm, signature.denominator);
        }
    }

    const auto renderStart = juce::Time::getHighResolutionTicks();
    instrument.render (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());

    if (realtime)
    {
        liveFigures.update (instrument, juce::Time::getHighResolutionTicks() - renderStart, buffer.getNumSamples(),
                            (double) instrument.getSampleRate());
        meterLevels.update (buffer);
    }
}

float CQSP::getMeterLevel (int index) const
{
    return meterLevels.get (index);
}

void CQSP::resetMeters()
{
    meterLevels.reset();
}

void CQSP::reset()
{
    // Hosts reset from their own threads: the voices are the audio thread's, so
    // never while a block renders, and never while a load replaces them (they
    // all start silent then anyway).
    const juce::ScopedLock lock (getCallbackLock());
    const ModelWalk walk (*this);
    if (! walk.allowed())
        return;
    instrument.releaseVoices (false, false);
}

juce::AudioProcessorEditor* CQSP::createEditor()
{
    return new CQSPGUI (this);
}

int CQSP::getNumPrograms()
{
    const juce::ScopedLock lock (libraryLock);
    return instrumentFiles.size();
}

int CQSP::getCurrentProgram()
{
    // The program last asked for, not the one last loaded: a load ends on another
    // thread, and a host that reads the program, then writes it back a moment later
    // (as VST3 wrappers do while restoring a state) must not see it change between.
    juce::String requested;
    {
        const juce::ScopedLock lock (stateLock);
        requested = requestedInstrumentPath;
    }
    const juce::ScopedLock lock (libraryLock);
    for (int i = 0; i < instrumentFiles.size(); ++i)
        if (instrumentFiles.getReference (i).getFullPathName() == requested)
            return i;
    return 0;
}

void CQSP::setCurrentProgram (int index)
{
    loadInstrument (index, {}, {}, false);
}

const juce::String CQSP::getProgramName (int index)
{
    const juce::ScopedLock lock (libraryLock);
    if (! juce::isPositiveAndBelow (index, instrumentFiles.size()))
        return {};
    return instrumentNames[instrumentFiles.getReference (index).getFullPathName()];
}

bool CQSP::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

bool CQSP::onLoadProgress (float fraction, const std::string&, const std::string&)
{
    // The loading thread: the editor's timer takes the fraction up.
    editorLink.reportLoadProgress (fraction);

    // A plug-in being deleted stops its load at the next sample.
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job == nullptr || ! job->shouldExit();
}

void CQSP::refreshEditor()
{
    // Other threads, the audio thread among them, never reach the editor: its
    // timer picks the request up.
    if (! editorLink.onEditorThread())
    {
        editorLink.requestRefresh();
        return;
    }
    if (auto* editor = dynamic_cast<CQSPGUI*> (getActiveEditor()))
        editor->triggerAsyncUpdate();
}

void CQSP::onGroupsChanged()
{
    refreshEditor();
}

void CQSP::onParametersChanged()
{
    refreshEditor();
}

void CQSP::updateHostDisplayOnceReady (const ChangeDetails& details)
{
    if (hostHasPrepared.load())
        updateHostDisplay (details);
}
