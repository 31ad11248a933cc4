// The editor's meters after the instrument changes: a load by path, a host program
// change and a restored project each leave them showing what plays, silence here,
// whatever the instrument before them played and however new the panel is.
#include "ProcessorTestSupport.h"

#include "engine/MDefaultLayout.h"
#include "gui/CPlayerGUI.h"
#include "gui/CQSPGUI.h"
#include "gui/RLevelMeter.h"

#include <gtest/gtest.h>

using namespace qsptest;

namespace
{
// The folder scan makes A program 0 and B program 1, and one editor stays open through every
// change, so its meters have to follow the processor instead of starting fresh.
struct MetersAfterLoads : public ::testing::Test
{
    MetersAfterLoads()
    {
        for (const auto* name : { "A", "B" })
        {
            // The built-in layout, with its two output meters.
            auto instrument = groupedInstrument (name, 1);
            instrument.layout = MDefaultLayout::text();
            writeQse (folder.pathOf (std::string ("lib/") + name + ".qse"), instrument);
        }
        plugin = std::make_unique<CQSP>();
        plugin->dialogs = &dialogs;
        plugin->scanInstrumentFolders (juce::String::fromUTF8 (folder.pathOf ("lib").c_str()));
        EXPECT_TRUE (waitForLoads (*plugin));
        plugin->prepareToPlay (44100.0, blockSize);
        // createEditorIfNeeded hands over a raw pointer that the caller owns, as a host would; the
        // unique_ptr takes it, and the destructor below decides when it goes.
        editor.reset (plugin->createEditorIfNeeded());
    }

    ~MetersAfterLoads() override
    {
        // Pending loads finish while the editor still exists, then the editor is deleted before
        // the processor it belongs to. JUCE expects that order from every host.
        waitForLoads (*plugin);
        editor.reset();
    }

    /** One real-time block; with a note-on at its start when asked. Returns its peak. */
    float renderBlock (bool noteOn)
    {
        // JUCE leaves a new buffer's samples undefined, so a peak of exactly 0 also needs
        // processBlock to write every output channel.
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        if (noteOn)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        plugin->processBlock (buffer, midi);
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            peak = std::max (peak, buffer.getMagnitude (c, 0, blockSize));
        return peak;
    }

    // Looked up at each use, so the test keeps no pointer to a panel across a load. The cast to a
    // reference throws if the editor is of another class.
    CPlayerGUI& panel() { return *dynamic_cast<CQSPGUI&> (*editor).playerPanel; }

    static constexpr int blockSize = 512;
    IsolatedSettings settings;
    TempFolder folder;
    FakeDialogs dialogs;
    std::unique_ptr<CQSP> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (MetersAfterLoads, ShowSilenceAfterALoadAProgramChangeAndARestore)
{
    ASSERT_EQ (plugin->getNumPrograms(), 2);
    // A second processor loads B and saves its state, so the one under test is not moved off A. It
    // is gone before the cases run, and only the bytes remain.
    const auto stateOfB = [this]
    {
        CQSP other;
        other.dialogs = &dialogs;
        other.loadInstrument (1, {}, {}, false);
        waitForLoads (other);
        return stateOf (other);
    }();

    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "load by path", [&] { plugin->loadInstrument (-1, juce::String::fromUTF8 (folder.pathOf ("lib/B.qse").c_str()), {}, false); } },
        { "program change", [&] { plugin->setCurrentProgram (1); } },
        { "restore", [&] { plugin->setStateInformation (stateOfB.getData(), (int) stateOfB.getSize()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The case before ended on B; without going back to A, the next one would change B to B
        // and prove nothing.
        plugin->setCurrentProgram (0);
        ASSERT_TRUE (waitForLoads (*plugin));
        ASSERT_EQ (plugin->getCurrentInstrumentPath(), juce::String::fromUTF8 (folder.pathOf ("lib/A.qse").c_str()));

        // The instrument before plays; nothing reads its peak before the change.
        ASSERT_GT (renderBlock (true), 0.0f);
        // A level must be up before the change, or the zeros checked afterwards could come from a
        // meter that never moved.
        ASSERT_GT (plugin->getMeterLevel (32), 0.0f);

        c.change();
        ASSERT_TRUE (waitForLoads (*plugin));
        ASSERT_EQ (plugin->getCurrentInstrumentPath(), juce::String::fromUTF8 (folder.pathOf ("lib/B.qse").c_str()));

        // No note is sent here, so any sound would be a voice left over from A. Four blocks of 512
        // are 2048 samples, about 46 ms at 44100 Hz.
        for (int block = 0; block < 4; ++block)
            EXPECT_EQ (renderBlock (false), 0.0f) << "the new instrument plays nothing";
        for (int index = 0; index < CMeterLevels::count; ++index)
            EXPECT_EQ (plugin->getMeterLevel (index), 0.0f) << index;

        // Called directly, so the panel takes the processor's present levels before the meters are
        // read. The comparison is strict: a meter resting exactly at its minimum would fail.
        dynamic_cast<CQSPGUI&> (*editor).updateMeters();
        ASSERT_FALSE (panel().meters.isEmpty());
        for (auto* meter : panel().meters)
            EXPECT_LT (meter->getLevelDb(), meter->getMinimumDb()) << "a meter lights nothing for silence";
    }
}
