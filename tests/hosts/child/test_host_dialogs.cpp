// The built VST 2.4 module meets its dialogs in a host's own process: with no
// display at all, and in a real X session (Xvfb and openbox) where the host closes
// the plug-in while its dialogs are open. Each case runs the dialog host as a child
// process with a time limit, so a crash, an X error or a hang fails the case.
#include "ChildProcess.h"
#include "HostedLibrary.h"
#include "VirtualDisplay.h"

#include "support/QseFixture.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

using namespace qsptest;

namespace
{
enum class Screen
{
    none,
    virtualDisplay
};

/** One instrument in the library: a present sample, and the missing "gone.wav" when asked. */
void addInstrument (HostedLibrary& library, const std::string& fileName, bool missingSample, const std::string& layout)
{
    auto instrument = smallInstrument (false);
    instrument.layout = layout;
    auto group = qse::newGroup ("Group");
    group.params.activation = 5;
    group.params.active = 1;
    if (missingSample)
        group.samples.push_back (namedSample ("gone.wav", 44100));
    group.samples.push_back (namedSample ("present.wav", 44100));
    instrument.groups.push_back (std::move (group));
    writeQse (library.folder + "/" + fileName, instrument);
}

void writePresentSample (HostedLibrary& library)
{
    const auto wav = makeWav (WavSpec (16, 1, sineSamples (44100, 1, 0.01, 0.5f)));
    std::ofstream (library.folder + "/present.wav", std::ios::binary).write ((const char*) wav.data(), (std::streamsize) wav.size());
}

const std::string goodLayout = "<player/>";
const std::string brokenLayout = "<player><label text=\"unclosed\">";

struct Case
{
    const char* name;
    const char* scenario;
    Screen screen;
    std::function<void (HostedLibrary&)> makeLibrary;
};

void PrintTo (const Case& c, std::ostream* out)
{
    *out << c.name;
}

void firstMissing (HostedLibrary& library)
{
    writePresentSample (library);
    addInstrument (library, "first.qse", true, goodLayout);
}

void secondMissing (HostedLibrary& library)
{
    writePresentSample (library);
    addInstrument (library, "first.qse", false, goodLayout);
    addInstrument (library, "second.qse", true, goodLayout);
}

void brokenFirstLayout (HostedLibrary& library)
{
    writePresentSample (library);
    addInstrument (library, "first.qse", false, brokenLayout);
}

const Case cases[] = {
    // No display (a scanner, a render server): the question is answered at once.
    { "NoDisplayFirstInstrumentWithAMissingSampleLoads", "load-first", Screen::none, firstMissing },
    { "NoDisplayOfflineHostLoadsAnInstrumentWithAMissingSample", "offline-program", Screen::none, secondMissing },
    // A display, but an offline host with no editor: no dialog waits for a user.
    { "OfflineHostWithoutEditorIsShownNoChooser", "offline-program", Screen::virtualDisplay, secondMissing },
    // A display and a live host: the chooser opens, and goes with the plug-in.
    { "ChooserOpenWhenThePluginIsDeleted", "chooser-close", Screen::virtualDisplay, firstMissing },
    // The editor's layout error box open while the user closes the editor.
    { "LayoutErrorBoxOpenWhenTheEditorCloses", "editor-close", Screen::virtualDisplay, brokenFirstLayout },
};

class HostDialogs : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (HostDialogs, TheHostSurvives)
{
    const auto& c = GetParam();
    HostedLibrary library;
    c.makeLibrary (library);

    ChildCommand command;
    command.arguments = { QSP_CHILD_HOST_PATH, c.scenario, QSP_VST2_PLUGIN_PATH };
    command.environment["WAYLAND_DISPLAY"] = std::nullopt;

    std::unique_ptr<VirtualDisplay> display;
    if (c.screen == Screen::virtualDisplay)
    {
        display = std::make_unique<VirtualDisplay>();
        if (! display->isRunning())
            GTEST_SKIP() << display->problem();
        command.environment["DISPLAY"] = display->displayName();
    }
    else
    {
        command.environment["DISPLAY"] = std::nullopt;
    }

    const auto result = runChild (command);
    EXPECT_TRUE (result.succeeded()) << result.describe();
}

INSTANTIATE_TEST_SUITE_P (Vst2Module, HostDialogs, ::testing::ValuesIn (cases),
                          [] (const auto& caseInfo) { return std::string (caseInfo.param.name); });
