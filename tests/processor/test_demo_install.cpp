// `cmake --install` into a fresh home folder and below a fresh prefix: every plug-in
// format, and the demo instruments in the library folder that format's module looks
// in by default.
#include "support/HomeFolder.h"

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

/** The module is installed, and its default library folder holds the demo
    instruments, whose WAV files resolve beside them. */
void expectDemosBeside (const juce::File& modulePath)
{
    SCOPED_TRACE (modulePath.getFullPathName());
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
} // namespace

TEST (DemoInstall, EveryFormatFindsTheDemosInItsDefaultLibraryFolder)
{
    // Into a home folder the per-user folders; below any other prefix the system layout.
    struct Layout
    {
        const char* what;
        bool intoHome;
        const char *vst2, *vst3, *lv2;
    };
    for (const auto& layout : { Layout { "per user", true, ".vst", ".vst3", ".lv2" },
                                Layout { "system", false, "lib/vst", "lib/vst3", "lib/lv2" } })
    {
        SCOPED_TRACE (layout.what);
        const qsptest::HomeFolder home;
        const Prefix prefix;
        const juce::File root = layout.intoHome ? juce::File (qsptest::utf8Path (home.path())) : prefix.folder;
        juce::ChildProcess install;
        ASSERT_TRUE (install.start (juce::StringArray { QSP_CMAKE_COMMAND, "--install", QSP_BUILD_DIR, "--prefix",
                                                        root.getFullPathName() }));
        const auto output = install.readAllProcessOutput();
        ASSERT_EQ (install.getExitCode(), 0u) << output;

        // The VST3 module sits in its architecture's folder, the LV2 module in the bundle.
        const juce::String vst3 (layout.vst3), lv2 (layout.lv2);
        const juce::String modules[] = {
            juce::String (layout.vst2) + "/KELDA-TRACE-V.01.so",
            onlyChild (root, vst3 + "/KELDA-TRACE-V.01.vst3/Contents", juce::File::findDirectories, "*-linux") + "/KELDA-TRACE-V.01.so",
            onlyChild (root, lv2 + "/KELDA-TRACE-V.01.lv2", juce::File::findFiles, "*.so"),
            "bin/KELDA-TRACE-V.01",
        };
        for (const auto& module : modules)
            expectDemosBeside (root.getChildFile (module));
    }
}
