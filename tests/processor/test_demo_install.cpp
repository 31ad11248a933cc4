// `cmake --install` into a fresh prefix: every plug-in format, and the demo
// instruments in the library folder that format's module looks in by default.
#include "engine/MInstrument.h"
#include "engine/MSample.h"
#include "platform/QspPaths.h"
#include "sound/MSoundFile.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace
{
struct Prefix
{
    Prefix() { folder.createDirectory(); }
    ~Prefix() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qsp-install", {});
};

/** The one file or folder matching the pattern in the folder, relative to prefix. */
juce::String onlyChild (const juce::File& prefix, const juce::String& folder, int kind, const juce::String& pattern)
{
    const auto found = prefix.getChildFile (folder).findChildFiles (kind, false, pattern);
    return found.size() == 1 ? found[0].getRelativePathFrom (prefix) : folder + "/(no single " + pattern + ")";
}
} // namespace

TEST (DemoInstall, EveryFormatFindsTheDemosInItsDefaultLibraryFolder)
{
    const Prefix prefix;
    juce::ChildProcess install;
    ASSERT_TRUE (install.start (juce::StringArray { QSP_CMAKE_COMMAND, "--install", QSP_BUILD_DIR, "--prefix",
                                                    prefix.folder.getFullPathName() }));
    const auto output = install.readAllProcessOutput();
    ASSERT_EQ (install.getExitCode(), 0u) << output;

    // The VST3 module sits in its architecture's folder, the LV2 module in the bundle.
    const auto& root = prefix.folder;
    const juce::String modules[] = {
        ".vst/KELDA-TRACE-V.01.so",
        onlyChild (root, ".vst3/KELDA-TRACE-V.01.vst3/Contents", juce::File::findDirectories, "*-linux") + "/KELDA-TRACE-V.01.so",
        onlyChild (root, ".lv2/KELDA-TRACE-V.01.lv2", juce::File::findFiles, "*.so"),
        "bin/KELDA-TRACE-V.01",
    };
    for (const auto& module : modules)
    {
        SCOPED_TRACE (module);
        const auto modulePath = prefix.folder.getChildFile (module);
        ASSERT_TRUE (modulePath.existsAsFile());

        // Exactly where the player works out its default library from its own module.
        const juce::File library (qsp::defaultLibraryFolder (modulePath.getFullPathName().toStdString(), qsp::PathStyle::posix));
        EXPECT_TRUE (library.getChildFile ("DemoMusicBox.qse").existsAsFile()) << library.getFullPathName();
        const auto demo = library.getChildFile ("DemoElectricPiano.qse");
        ASSERT_TRUE (demo.existsAsFile()) << library.getFullPathName();

        // Its WAV files resolve beside the installed instrument, not in the build tree.
        MInstrument instrument;
        ASSERT_TRUE (instrument.load (demo.getFullPathName().toStdString()));
        int samples = 0;
        for (int g = 0; g < instrument.groupCount(); ++g)
            for (int s = 0; s < instrument.groupAt (g)->sampleCount(); ++s, ++samples)
                EXPECT_TRUE (juce::File (instrument.groupAt (g)->sampleAt (s)->sound->getPath()).isAChildOf (library));
        EXPECT_EQ (samples, 21 * 2 * 2 + 21 * 2 + 8);
    }
}
