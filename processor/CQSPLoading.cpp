// Load requests and the jobs of the loading thread.
#include "processor/CQSP.h"

#include "gui/CQSPGUI.h"
#include "processor/CMessageThreadRequest.h"

// Turns load and restore requests into numbered jobs and carries them out on the loading thread. A
// request picks the file, takes a ticket, holds the state to report meanwhile and queues a job. A
// load job suspends audio, replaces the model, applies the saved settings and resumes, then has
// the message thread update the editor and host. A state job only applies settings to the model
// already there. Tickets tell a finishing job whether a newer request has overtaken it, so the
// held state and the loading flag are cleared only by the job entitled to do so.
class CQSP::LoadJob : public juce::ThreadPoolJob
{
public:
    LoadJob (CQSP& ownerToUse, juce::String pathToLoad, int programIndex, juce::MemoryBlock state, int jobTicket)
        : juce::ThreadPoolJob ("Load instrument"),
          owner (ownerToUse), path (std::move (pathToLoad)), index (programIndex), enginePart (std::move (state)),
          ticket (jobTicket)
    {
    }

    JobStatus runJob() override
    {
        owner.runLoadJob (path, index, enginePart, ticket);
        return jobHasFinished;
    }

private:
    CQSP& owner;
    const juce::String path;
    const int index;
    const juce::MemoryBlock enginePart;
    const int ticket;
};

// Carries a restore for the instrument already requested, so no file is read and the model stays
// in place.
class CQSP::StateJob : public juce::ThreadPoolJob
{
public:
    StateJob (CQSP& ownerToUse, juce::MemoryBlock state, int jobTicket)
        : juce::ThreadPoolJob ("Apply state"), owner (ownerToUse), enginePart (std::move (state)), ticket (jobTicket)
    {
    }

    JobStatus runJob() override
    {
        owner.runStateJob (enginePart, ticket);
        return jobHasFinished;
    }

private:
    CQSP& owner;
    const juce::MemoryBlock enginePart;
    const int ticket;
};

// A given path wins over the index, which is then looked up ignoring case; a path outside the
// library keeps the caller's index. With an empty path, index 0 means the first library file. A
// path equal to the requested one starts no load, but its engine part is still applied if the
// caller allows it.
void CQSP::loadInstrument (int index, juce::String path, juce::MemoryBlock enginePart, bool applyToRequestedInstrument)
{
    // Held to the end, so that tickets are handed out in the same order as jobs are queued.
    const juce::ScopedLock request (requestLock);
    {
        const juce::ScopedLock lock (libraryLock);
        if (path.isEmpty() && juce::isPositiveAndBelow (index, instrumentFiles.size()))
        {
            path = instrumentFiles.getReference (index).getFullPathName();
        }
        else
        {
            for (int i = 0; i < instrumentFiles.size(); ++i)
            {
                if (instrumentFiles.getReference (i).getFullPathName().equalsIgnoreCase (path))
                {
                    index = i;
                    break;
                }
            }
        }
    }

    if (path.isNotEmpty() && path != requestedInstrumentPath)
    {
        std::string vendor;
        const auto panelColour = instrument.peekHeader (path.toStdString(), vendor, 1);

        const int ticket = ++lastTicket;
        latestLoadTicket = ticket;
        isLoading = true;
        {
            const juce::ScopedLock lock (stateLock);
            requestedInstrumentPath = path;
        }
        showLoadingOverlay (juce::Colour ((juce::uint32) panelColour));

        // A running load is never cut short: it finishes and records its result first.
        loaderPool.removeAllJobs (false, 1000);
        // Held before the job is queued, so a host that saves during the load gets back the
        // settings it has just restored.
        if (! enginePart.isEmpty())
            holdState (path, stateBlob (path, enginePart), ticket);
        // The true argument hands the job to the pool, which deletes it when done.
        loaderPool.addJob (new LoadJob (*this, path, index, std::move (enginePart), ticket), true);
    }
    else if (applyToRequestedInstrument && ! enginePart.isEmpty())
    {
        // latestLoadTicket stays as it is, so a load still running can clear isLoading when it
        // ends.
        const int ticket = ++lastTicket;
        holdState (requestedInstrumentPath, stateBlob (requestedInstrumentPath, enginePart), ticket);
        loaderPool.addJob (new StateJob (*this, std::move (enginePart), ticket), true);
    }
}

void CQSP::showLoadingOverlay (juce::Colour panelColour)
{
    // A host thread may start a load: only the message thread reaches the editor,
    // here or through the link its timer polls.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        editorLink.reportLoadStart (panelColour.getARGB());
        return;
    }
    if (auto* editor = dynamic_cast<CQSPGUI*> (getActiveEditor()))
        editor->loadStarted (panelColour);
}

void CQSP::runLoadJob (const juce::String& path, int index, const juce::MemoryBlock& enginePart, int ticket)
{
    // The cursor belongs to the GUI: it is only ever changed on the message thread.
    juce::MessageManager::callAsync ([] { juce::MouseCursor::showWaitCursor(); });
    suspendProcessing (true);

    {
        // From here on the engine changes under the state: until this load
        // succeeds, the state describes the engine as it was.
        const juce::ScopedLock lock (stateLock);
        // A state already held, such as the restore that came with this load, must win over a
        // description of the outgoing engine.
        if (heldState.isEmpty())
        {
            juce::MemoryBlock before;
            describeEngine (before);
            holdState (currentInstrumentPath, std::move (before), ticket);
        }
    }

    if (raceHooks.beforeReplacingModel)
        raceHooks.beforeReplacingModel();
    // Must follow the description above, which needs the old model intact.
    beginReplacingModel();
    const bool succeeded = instrument.load (path.toStdString());
    const auto failure = juce::String::fromUTF8 (instrument.lastLoadFailure().c_str());
    endReplacingModel();
    {
        const juce::ScopedLock lock (stateLock);
        loadFailure = failure;
    }
    lastLoadSucceeded = succeeded;
    if (succeeded)
    {
        {
            const juce::ScopedLock lock (stateLock);
            currentInstrumentPath = path;
            currentProgramIndex = index;
        }
        // Applied before processing resumes, so the first block already plays the
        // saved settings.
        applyParameterState (enginePart);
        releaseHeldState (ticket);
    }
    else if (! currentPoolJobShouldStop())
    {
        // A load that ends while its job is being stopped does not mark the file as unloadable.
        noteLoadProblem (path, failure);
    }

    // Peaks and figures of the instrument that was are none of this one.
    resetMeters();
    liveFigures.reset();
    suspendProcessing (false);
    juce::MessageManager::callAsync ([] { juce::MouseCursor::hideWaitCursor(); });
    reflection.showEngine (ticket);

    // If load 4 ends after load 5 was requested, the flag stays set until 5 is done.
    if (ticket == latestLoadTicket.load())
        isLoading = false;

    if (getActiveEditor() == nullptr || currentPoolJobShouldStop())
        return;

    // Path and reason are captured by value, so the call does not depend on the job's own strings.
    CMessageThreadRequest<bool>::ask ([this, path, succeeded, failure] (const auto& reply)
    {
        completeLoad (path, succeeded, failure);
        reply (true);
    }, currentPoolJobShouldStop);
}

// The mutex is held only while the flag is set, not for the whole load, so a host call arriving
// later sees the flag at once instead of waiting for the file.
void CQSP::beginReplacingModel()
{
    const std::lock_guard<std::mutex> model (replacingModelMutex);
    replacingModel = true;
}

void CQSP::endReplacingModel()
{
    // In prepareToPlay's lock order, so that a newer rate cannot be overtaken.
    const juce::ScopedLock lock (getCallbackLock());
    const std::lock_guard<std::mutex> model (replacingModelMutex);
    replacingModel = false;
    // The exchange empties the deferred rate, so it is applied once, and to the model that is now
    // in place.
    if (const auto rate = std::exchange (deferredSampleRate, std::nullopt))
        instrument.setSampleRate (*rate);
}

// Audio is not suspended here, as the model itself is not replaced.
void CQSP::runStateJob (const juce::MemoryBlock& enginePart, int ticket)
{
    applyParameterState (enginePart);
    // A restored project starts its meters afresh, as a load does.
    resetMeters();
    reflection.showEngine (ticket);

    const juce::ScopedLock lock (stateLock);
    // The held state goes only if no newer request replaced it and it belongs to the instrument in
    // place. If state job 6 follows a failed load of another file, the paths differ and the
    // restored settings remain held for the next save.
    if (heldStateTicket == ticket && heldStatePath == currentInstrumentPath)
        releaseHeldState (ticket);
}

juce::String CQSP::lastLoadFailure() const
{
    const juce::ScopedLock lock (stateLock);
    return loadFailure;
}

// The failure panel inside the editor appears only when no instrument is loaded; otherwise the
// previous one stays on view and the message box alone reports the failure.
void CQSP::completeLoad (const juce::String& path, bool succeeded, const juce::String& failure)
{
    if (auto* editor = dynamic_cast<CQSPGUI*> (getActiveEditor()))
    {
        editor->hideLoadingOverlay();
        if (succeeded)
            editor->instrumentLoaded();
        else if (getCurrentInstrumentPath().isEmpty())
            editor->showLoadFailure (path, failure);
    }

    if (succeeded)
    {
        updateHostDisplayOnceReady (ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
        return;
    }

    // The path of the load that failed, which a later request may already have
    // replaced, and below it the reader's reason.
    dialogs->showMessage (pluginName, "Unable to load this instrument: " + path + "\n" + failure);
    lastLoadSucceeded = false;
}
