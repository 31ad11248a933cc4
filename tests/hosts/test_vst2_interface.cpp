// The built VST 2.4 module spoken to with the interface's own numbers (Vst2Abi.h),
// never with the names of the header the module is built with: every opcode it
// answers, its capabilities, its output pins, and every call it makes back to the
// host while it loads, changes programs and shows its editor.
#include "HostedLibrary.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace
{
namespace plug = vst2abi::plug;
namespace hostop = vst2abi::host;

/** A plug-in whose library holds two instruments; the first one loads at once. */
class Vst2Interface : public ::testing::Test
{
protected:
    // The instruments are written before the module is constructed, so both are in the library
    // when it starts. A module that fails to load ends in a fatal assertion, and the test body is
    // then not run against it.
    void SetUp() override
    {
        library.addInstrument ("alpha.qse", "Alpha", 0.5f);
        library.addInstrument ("beta.qse", "Beta", 0.125f, 2);
        host = std::make_unique<Vst2Host> (QSP_VST2_PLUGIN_PATH);
        ASSERT_TRUE (host->isLoaded()) << host->error();
        host->start (44100.0f, 512);
    }

    /** Runs the host's idle work a bounded while, until the condition holds. */
    template <typename Condition>
    bool idleUntil (Condition condition, bool editorOpen = false, int attempts = 1000)
    {
        // The default 1000 attempts sleep 10 ms each, so a condition that never holds gives up
        // after a little more than ten seconds.
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            // Editor idle calls are sent only when the caller says the editor is open; the audio
            // block below is processed in either case.
            if (editorOpen)
                host->dispatch (plug::editIdle);
            // An empty block is processed before each check, so the condition is never tested
            // before the plug-in has run at least once.
            host->process ({}, 512);
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    bool received (int32_t opcode) const
    {
        for (const auto& call : host->calls())
            if (call.opcode == opcode)
                return true;
        return false;
    }

    /** Every opcode received that the interface does not define. */
    std::set<int32_t> undefinedOpcodes() const
    {
        // A set keeps a repeated opcode once, so a failure message stays short however often the
        // plug-in made the call.
        std::set<int32_t> undefined;
        for (const auto& call : host->calls())
            if (! hostop::isDefined (call.opcode))
                undefined.insert (call.opcode);
        return undefined;
    }

    bool plays (int program)
    {
        // The index alone is not enough: the program list must also hold the two instruments SetUp
        // added.
        return host->dispatch (plug::getProgram) == program && host->get()->numPrograms == 2;
    }

    // Declared before the host, so it is destroyed after it: members go in reverse order, and the
    // module is released while the library still exists.
    qsptest::HostedLibrary library;
    std::unique_ptr<Vst2Host> host;
};

// An empty set gives an empty string, so comparing the result with "" both checks that there were
// none and prints the offending numbers on failure: 3 and 7 would read "3 7 ".
std::string describe (const std::set<int32_t>& opcodes)
{
    std::string text;
    for (auto opcode : opcodes)
        text += std::to_string (opcode) + " ";
    return text;
}
} // namespace

TEST_F (Vst2Interface, AnswersEachOpcodeWithItsRealNumber)
{
    struct Answer
    {
        const char* what;
        int32_t opcode, index;
        intptr_t value, expected;
    };
    // The vendor version packs one byte per part: 0x02, 0x0A and 0x01 are 2, 10 and 1. Both bypass
    // rows expect 1 because the answer says that the request was taken, not which state is set.
    // Index 92 is the last of 93 parameters, and output pin 32 is the first past the valid 0 to
    // 31.
    const Answer answers[] = {
        { "interface version", plug::getVstVersion, 0, 0, 2400 },
        { "category: synthesizer", plug::getPlugCategory, 0, 0, vst2abi::categorySynth },
        { "vendor version 2.10.1", plug::getVendorVersion, 0, 0, 0x20A01 },
        { "MIDI input channels", plug::getNumMidiInputChannels, 0, 0, 16 },
        { "MIDI output channels", plug::getNumMidiOutputChannels, 0, 0, 0 },
        { "tail size in samples", plug::getTailSize, 0, 0, 0 },
        { "bypass on taken", plug::setBypass, 0, 1, 1 },
        { "bypass off taken", plug::setBypass, 0, 0, 1 },
        { "editor needs no keys", plug::keysRequired, 0, 0, 0 },
        { "no current MIDI program", plug::getCurrentMidiProgram, 0, 0, -1 },
        { "identifies as NvEf", plug::identify, 0, 0, 0x4E764566 },
        { "first parameter automatable", plug::canBeAutomated, 0, 0, 1 },
        { "last parameter automatable", plug::canBeAutomated, 92, 0, 1 },
        { "no input pin", plug::getInputProperties, 0, 0, 0 },
        { "no 33rd output pin", plug::getOutputProperties, 32, 0, 0 },
    };
    for (const auto& answer : answers)
    {
        vst2abi::PinProperties scratch {};
        // Only the two pin queries get a structure to write into; the other opcodes are sent a
        // null pointer.
        const bool needsPin = answer.opcode == plug::getInputProperties || answer.opcode == plug::getOutputProperties;
        EXPECT_EQ (host->dispatch (answer.opcode, answer.index, answer.value, needsPin ? &scratch : nullptr),
                   answer.expected)
            << answer.what << " (opcode " << answer.opcode << ")";
    }

    EXPECT_EQ (host->stringOf (plug::getEffectName), "KELDA-TRACE-V.01");
    EXPECT_EQ (host->stringOf (plug::getProductString), "KELDA-TRACE-V.01");
    EXPECT_EQ (host->stringOf (plug::getVendorString), "Orvane Studio-VST");
    EXPECT_EQ (host->stringOf (plug::getParamName, 0), "Gain");
    EXPECT_EQ (host->stringOf (plug::getParamLabel, 0), "dB");
    EXPECT_EQ (host->stringOf (plug::getParamName, 92), "Group 10 Release");
    EXPECT_EQ (host->stringOf (plug::getProgramNameIndexed, 1), "Beta");
}

TEST_F (Vst2Interface, TellsItsCapabilities)
{
    struct Capability
    {
        const char* name;
        intptr_t answer; // 1 can, -1 cannot, 0 does not know
    };
    // The last name is made up: an unknown capability must answer 0, distinct from the -1 of one
    // the plug-in knows it lacks.
    const Capability capabilities[] = {
        { "receiveVstEvents", 1 }, { "receiveVstMidiEvent", 1 }, { "receiveVstTimeInfo", 1 }, { "bypass", 1 },
        { "sendVstEvents", -1 }, { "sendVstMidiEvent", -1 }, { "openCloseAnyThread", -1 }, { "noSuchCapability", 0 },
    };
    for (const auto& capability : capabilities)
        EXPECT_EQ (host->canDo (capability.name), capability.answer) << capability.name;
}

TEST_F (Vst2Interface, PairsItsThirtyTwoOutputPinsIntoSixteenStereoBuses)
{
    constexpr int32_t stereoArrangement = 1;
    for (int pin = 0; pin < 32; ++pin)
    {
        // Pin 0 is "Main L"; pin 21 falls on bus 10 as its right side, so its label is "Aux 10 R".
        const int bus = pin / 2;
        const bool left = pin % 2 == 0;
        const auto label = (bus == 0 ? std::string ("Main") : "Aux " + std::to_string (bus)) + (left ? " L" : " R");

        vst2abi::PinProperties properties {};
        ASSERT_EQ (host->dispatch (plug::getOutputProperties, pin, 0, &properties), 1) << label;
        EXPECT_EQ (std::string (properties.label), label);
        // JUCE's wrapper fills all 8 bytes of the short label ("Aux 10 L") and puts
        // its terminator in the reserved bytes after it.
        EXPECT_EQ (std::string (properties.shortLabel, strnlen (properties.shortLabel, 8)), label.substr (0, 8));
        EXPECT_TRUE (properties.flags & vst2abi::pin::isActive) << label << " flags " << properties.flags;
        // Only the left pin of each pair carries the stereo flag, which is how a host finds where
        // a pair starts.
        EXPECT_EQ ((properties.flags & vst2abi::pin::isStereo) != 0, left) << label << " flags " << properties.flags;
        EXPECT_EQ (properties.arrangementType, stereoArrangement) << label;
    }
}

TEST_F (Vst2Interface, CallsTheHostOnlyWithDefinedOpcodesWhileLoadingAndChangingPrograms)
{
    ASSERT_TRUE (idleUntil ([this] { return plays (0); }));
    host->dispatch (plug::setProgram, 0, 1);
    ASSERT_TRUE (idleUntil ([this] { return plays (1); }));
    // Leaves time for calls made from other threads after the change to be recorded before the
    // opcodes are checked.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    host->process ({ Vst2Host::midiEvent (0, 0x90, 60, 100) }, 512);

    EXPECT_TRUE (received (hostop::getTime)) << "asks for the transport while playing";
    EXPECT_EQ (describe (undefinedOpcodes()), "");
}

TEST_F (Vst2Interface, CallsTheHostOnlyWithDefinedOpcodesWhileItsEditorIsOpen)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display (the test runs under Xvfb through run-with-display.sh)";

    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
    XMapWindow (display, parent);
    // Made by the server before the plug-in's own connection names it as its parent.
    XSync (display, False);

    ASSERT_TRUE (idleUntil ([this] { return plays (0); }));
    // The plug-in is given the address of this pointer and points it at a rectangle of its own; it
    // stays null if the request goes unanswered.
    vst2abi::Rect* rect = nullptr;
    host->dispatch (plug::editGetRect, 0, 0, &rect);
    ASSERT_NE (rect, nullptr);
    EXPECT_GT (rect->right - rect->left, 0);
    // The X window's number itself travels in the pointer argument, not the address of a variable
    // holding it.
    EXPECT_EQ (host->dispatch (plug::editOpen, 0, 0, reinterpret_cast<void*> (parent)), 1);
    idleUntil ([] { return false; }, true, 50); // half a second with the editor showing

    // Clears the calls made while loading and opening, so the notifications expected below can
    // only come from the program change.
    host->forgetCalls();
    host->dispatch (plug::setProgram, 0, 1);
    // The notification may arrive after the new program is reported, so both are awaited together.
    // A failure here does not end the test, and the editor and window are still closed below.
    EXPECT_TRUE (idleUntil ([this] { return plays (1) && received (hostop::updateDisplay); }, true))
        << "the host is told the program changed; received " << host->calls().size() << " calls";
    EXPECT_TRUE (received (hostop::ioChanged)) << "and that the input and output may have changed";

    // The editor closes before its parent window is destroyed, since X destroys child windows
    // along with their parent.
    host->dispatch (plug::editClose);
    // Twenty more rounds, about 0.2 seconds, let calls that follow the closing be recorded for the
    // last check.
    idleUntil ([] { return false; }, false, 20);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);

    EXPECT_EQ (describe (undefinedOpcodes()), "");
}
