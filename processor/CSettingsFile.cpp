/*
 * Decides where the per-user settings file lives and opens it there with one fixed set of options.
 * Both the location and the opened file take their names from options(), so a change there moves
 * the file.
 */
#include "processor/CSettingsFile.h"

namespace CSettingsFile
{
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "pluginsettings";
    o.filenameSuffix = "xml";
    o.folderName = "Quillon Sampler Player";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = true;
    // Changes are gathered for three seconds before being written.
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File location()
{
    const auto o = options();
#if JUCE_LINUX || JUCE_BSD
    auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset or relative variable falls back to ~/.config.
    juce::File base = juce::File::isAbsolutePath (configHome) ? juce::File (configHome)
                                                               : juce::File ("~/.config");
    return base.getChildFile (o.folderName).getChildFile (o.applicationName + "." + o.filenameSuffix);
#else
    return o.getDefaultFile();
#endif
}

std::unique_ptr<juce::PropertiesFile> open()
{
    return std::make_unique<juce::PropertiesFile> (location(), options());
}
} // namespace CSettingsFile
