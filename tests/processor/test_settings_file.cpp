// Where the settings live and how they are kept.
#include "ProcessorTestSupport.h"

#include "processor/CSettingsFile.h"

#include <gtest/gtest.h>

using namespace qsptest;

TEST (SettingsFile, LivesInTheUsersConfigFolderWhereLinuxUsersExpectIt)
{
    IsolatedSettings settings;
    const auto home = juce::String::fromUTF8 (utf8Path (settings.home.path()).c_str());
    EXPECT_EQ (CSettingsFile::location().getFullPathName(), home + "/.config/Quillon Sampler Player/pluginsettings.xml");

    // The variable is changed between calls in one process, so the location has to be worked out
    // on each call and not cached from the first.
    setenv ("XDG_CONFIG_HOME", (home + "/elsewhere").toRawUTF8(), 1);
    EXPECT_EQ (CSettingsFile::location().getFullPathName(), home + "/elsewhere/Quillon Sampler Player/pluginsettings.xml");

    // An unset or relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
    for (const char* ignored : { "", "relative/config" })
    {
        setenv ("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ (CSettingsFile::location().getFullPathName(), home + "/.config/Quillon Sampler Player/pluginsettings.xml");
    }
}

TEST (SettingsFile, KeepsItsKeysWhateverTheirLetterCaseAndSavesOnDeletion)
{
    IsolatedSettings settings;
    {
        auto file = CSettingsFile::open();
        file->setValue ("Missing Folder", "/samples");
    }
    ASSERT_TRUE (CSettingsFile::location().existsAsFile()) << "written when deleted, before its 3 s timer";
    // A second object reads the value back from disk, with the key in other letter case than it
    // was stored.
    EXPECT_EQ (CSettingsFile::open()->getValue ("missing folder"), "/samples");

    const auto options = CSettingsFile::options();
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
}
