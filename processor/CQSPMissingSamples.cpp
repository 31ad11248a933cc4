// Finding sample files that are not where the instrument file says.
#include "processor/CQSP.h"

#include "processor/CInstrumentText.h"
#include "processor/CMessageThreadRequest.h"

namespace
{
const char* const missingFolderKey = "missing folder";

/** The sample path as an absolute file. Instrument files may name samples with
    backslashes; a path starting with "/" is used as it is. */
juce::File absoluteSampleFile (const juce::String& samplePath)
{
#if JUCE_WINDOWS
    const auto path = samplePath;
#else
    const auto path = samplePath.replaceCharacter ('\\', '/');
#endif
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** The folders of a list that may be searched without asking: never a whole disk. */
juce::String searchableFolders (const juce::String& folders)
{
    juce::StringArray kept;
    for (const auto& folder : CQSP::splitFolderList (folders))
        if (juce::File::isAbsolutePath (folder) && ! juce::File (folder).isRoot())
            kept.add (folder.quoted());
    return kept.joinIntoString (";");
}
} // namespace

void CQSP::locateMissingSample (const std::string& path, char* result)
{
    // The answer is cut to 511 bytes at a character boundary, with its zero byte.
    locateSampleFolder (CInstrumentText::fromBytes (path)).copyToUTF8 (result, 512);
}

juce::String CQSP::locateSampleFolder (const juce::String& samplePath)
{
    const auto sample = absoluteSampleFile (samplePath);
    const auto fileName = sample.getFileName();
    if (fileName.isEmpty())
        return {};

    const auto remembered = settingsFile->getValue (missingFolderKey);
    for (const auto& folders : { searchableFolders (sample.getParentDirectory().getFullPathName().quoted()),
                                 searchableFolders (remembered) })
        if (const auto hit = findFileInFolders (folders, fileName); hit.isNotEmpty())
            return hit;

    return askForSampleFolder (fileName, remembered);
}

juce::String CQSP::askForSampleFolder (const juce::String& fileName, const juce::String& remembered)
{
    // A host rendering offline with no editor open has nobody to answer.
    if (isNonRealtime() && getActiveEditor() == nullptr)
        return {};

    auto start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const auto& folder : splitFolderList (remembered))
    {
        if (juce::File::isAbsolutePath (folder) && juce::File (folder).isDirectory())
        {
            start = juce::File (folder);
            break;
        }
    }

    const auto title = "Locate Sample Folder for " + fileName;
    const auto picked = CMessageThreadRequest<juce::File>::ask ([this, title, start] (const auto& reply)
    {
        dialogs->chooseFolder (title, start, [reply] (const juce::File& folder) { reply (folder); });
    }, currentPoolJobShouldStop);

    if (! picked.has_value() || *picked == juce::File())
        return {};

    // Stored so that it reads back as this one folder, even with a ";" in its name.
    const auto folder = picked->getFullPathName();
    settingsFile->setValue (missingFolderKey, folder.containsChar (';') ? folder.quoted() : folder);
    return findFileInFolders (folder.quoted(), fileName);
}
