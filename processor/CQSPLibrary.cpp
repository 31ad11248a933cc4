// The instrument library: folder lists, scanning and load requests.
#include "processor/CQSP.h"

void CQSP::scanInstrumentFolders (const juce::String& folders)
{
    instrumentFiles.clear();
    instrumentNames.clear();
    currentProgramIndex = -1;
    instrumentFolders = folders;

    juce::StringArray pieces;
    pieces.addTokens (folders, ";", "\"");
    pieces.trim();
    pieces.removeEmptyStrings();

    for (auto folder : pieces)
    {
        folder = folder.unquoted();
        if (! juce::File::isAbsolutePath (folder))
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folder), true, "*.qse", juce::File::findFiles))
            instrumentFiles.add (entry.getFile());
    }

    struct NaturalPathOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareNatural (b.getFullPathName(), false);
        }
    } order;
    instrumentFiles.sort (order, true);

    for (const auto& file : instrumentFiles)
        instrumentNames.set (file.getFullPathName(), {});

    if (! instrumentFiles.isEmpty())
    {
        loadInstrument (0, {}, {}, false);
        settingsFile->setValue (libraryKey(), folders);
        settingsFile->saveIfNeeded();
    }
}

void CQSP::loadInstrument (int index, juce::String path, juce::MemoryBlock, bool)
{
    if (path.isEmpty() && juce::isPositiveAndBelow (index, instrumentFiles.size()))
        path = instrumentFiles.getReference (index).getFullPathName();

    if (path.isNotEmpty() && path != requestedInstrumentPath)
        requestedInstrumentPath = path;
}

void CQSP::locateMissingSample (const std::string&, char* result)
{
    result[0] = '\0';
}
