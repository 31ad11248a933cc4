// The instrument library: folder lists, scanning, file searches and the
// information box.
#include "processor/CQSP.h"

#include "engine/MRelaxed.h"
#include "platform/QspFolderWalk.h"
#include "platform/QspVersion.h"
#include "processor/CInstrumentText.h"

namespace
{
// Instruments copied from Windows, where the pattern matches ".QSE" too, are found
// on every system.
constexpr bool instrumentExtensionIgnoresCase = true;

// Sorts paths without regard to case and compares runs of digits as numbers, so "Kit 2" comes
// before "Kit 10".
struct NaturalPathOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareNatural (b.getFullPathName(), false);
    }
};

/** The regular files below the folder whose names match the wildcard pattern, in
    the order the walk meets them; the walk ends whatever the folder links to. */
juce::Array<juce::File> filesBelow (const juce::String& folder, const juce::String& pattern, bool ignoreCase, int atMost = -1)
{
    juce::Array<juce::File> found;
    qsp::walkRegularFiles (juce::File (folder).getFullPathName().toStdString(), [&] (const std::string& path, const std::string& name)
    {
        if (juce::String::fromUTF8 (name.c_str()).matchesWildcard (pattern, ignoreCase))
            found.add (juce::File (juce::String::fromUTF8 (path.c_str())));
        // Returning false ends the walk. A negative atMost never does, while findFileInFolders
        // passes 1 and so stops at its first match.
        return atMost < 0 || found.size() < atMost;
    });
    return found;
}
} // namespace

juce::StringArray CQSP::splitFolderList (const juce::String& folders)
{
    juce::StringArray pieces;
    // A ";" inside quotes does not split, and the quotes stay on the piece until unquoted() below:
    // "/a;b"; /c becomes /a;b and /c.
    pieces.addTokens (folders, ";", "\"");
    pieces.trim();
    pieces.removeEmptyStrings();

    juce::StringArray result;
    // A piece that is only a pair of quotes passes removeEmptyStrings and turns empty here, so it
    // is tested again.
    for (const auto& piece : pieces)
        if (const auto folder = piece.unquoted(); folder.isNotEmpty())
            result.add (folder);
    return result;
}

// Gathers everything in local lists first, so libraryLock is not held while the disk is read, then
// swaps them in and requests the first instrument.
void CQSP::scanInstrumentFolders (const juce::String& folders)
{
    juce::Array<juce::File> found;
    for (const auto& folder : splitFolderList (folders))
        if (juce::File::isAbsolutePath (folder))
            found.addArray (filesBelow (folder, "*.qse", instrumentExtensionIgnoresCase));

    NaturalPathOrder order;
    // The position after this sort is the index that loadInstrument takes, so the order decides
    // the program numbers.
    found.sort (order, true);

    juce::HashMap<juce::String, juce::String> names, problems;
    for (const auto& file : found)
    {
        const auto path = file.getFullPathName();
        std::string name;
        instrument.peekHeader (path.toStdString(), name, 0);
        names.set (path, CInstrumentText::fromBytes (name));
        // A file with a problem stays in the list and keeps its index; only its entry here marks
        // it.
        if (const auto problem = instrument.headerProblem (path.toStdString()); ! problem.empty())
            problems.set (path, juce::String::fromUTF8 (problem.c_str()));
    }

    {
        // Swapped under one lock, so that no reader pairs the files of one scan with the names of
        // another. Problems noted by earlier failed loads go away with the old map.
        const juce::ScopedLock lock (libraryLock);
        instrumentFiles.swapWith (found);
        instrumentNames.swapWith (names);
        instrumentProblems.swapWith (problems);
        instrumentFolders = folders;
    }
    {
        // The old index pointed into the replaced list. It stays at -1 until a load succeeds and
        // runLoadJob sets it.
        const juce::ScopedLock lock (stateLock);
        currentProgramIndex = -1;
    }

    if (getNumPrograms() > 0)
    {
        // The empty path makes loadInstrument take the file at index 0; if that file is already
        // the requested one, no load starts.
        loadInstrument (0, {}, {}, false);
        settingsFile->setValue (libraryKey(), folders);
        settingsFile->saveIfNeeded();
    }
}

// Case matters here only where the system's file names are case-sensitive, unlike in the scan.
// Relative folders are skipped.
juce::String CQSP::findFileInFolders (const juce::String& folders, const juce::String& fileName)
{
    // Results are taken in folder order, so the first hit is the answer.
    for (const auto& folder : splitFolderList (folders))
        if (juce::File::isAbsolutePath (folder))
            if (const auto hits = filesBelow (folder, fileName, ! juce::File::areFileNamesCaseSensitive(), 1); ! hits.isEmpty())
                return hits.getFirst().getFullPathName();
    return {};
}

juce::String CQSP::instrumentProblem (const juce::String& path) const
{
    const juce::ScopedLock lock (libraryLock);
    // A path without an entry gives an empty string, which means that no problem is known.
    return instrumentProblems[path];
}

// Called on the loading thread after a failed load. A path outside the library list is ignored,
// and an empty reason gets a stock text because empty would read as no problem.
void CQSP::noteLoadProblem (const juce::String& path, const juce::String& problem)
{
    const juce::ScopedLock lock (libraryLock);
    for (const auto& file : instrumentFiles)
        if (file.getFullPathName() == path)
            instrumentProblems.set (path, problem.isNotEmpty() ? problem : juce::String ("the file cannot be loaded"));
}

// Set as soon as a load is requested, so it can differ from the current path, which changes only
// when the load succeeds.
juce::String CQSP::getRequestedInstrumentPath() const
{
    const juce::ScopedLock lock (stateLock);
    return requestedInstrumentPath;
}

juce::String CQSP::getCurrentInstrumentPath() const
{
    const juce::ScopedLock lock (stateLock);
    return currentInstrumentPath;
}

juce::String CQSP::instrumentInfoText() const
{
    const auto vendor = getCurrentInstrumentPath().isNotEmpty() ? vendorName : juce::String ("No instrument loaded");
    return "Vendor: " + vendor + "\nEngine Version: " + juce::String (MInstrument::engineVersion())
           + "\nPlayer Version: " + qsp::version::text + missingSamplesText (instrument.missingSamples.entries());
}

juce::String CQSP::liveFiguresText() const
{
    // share() is a fraction: 0.125 shows as "12.5 %".
    return "\n\nVoices playing: " + juce::String (liveFigures.voices())
           + "\nEngine: " + juce::String (100.0f * liveFigures.share(), 1) + " % of the audio callback's time"
           + "\nMissing samples: " + juce::String ((juce::int64) instrument.missingSamples.count())
           + "\nRefill deadlines missed: " + juce::String ((juce::int64) liveFigures.lateRefills());
}

void CQSP::showInstrumentInfo()
{
    // The stored alpha is overridden to make the panel opaque; the cast selects the 0 to 255
    // overload of withAlpha, not the float one.
    const auto panel = juce::Colour ((juce::uint32) qsp::relaxedLoad (instrument.params.panelColour));
    dialogs->showInformation (pluginName, instrumentInfoText() + liveFiguresText(), panel.withAlpha ((juce::uint8) 0xFF));
}
