// A processor with an open editor showing a layout given by the test.
#pragma once

#include "GuiTestSupport.h"

#include "engine/MDefaultLayout.h"
#include "gui/CQSPGUI.h"
#include "processor/CQSP.h"

#include <gtest/gtest.h>

namespace guitest
{
struct EditorFixture : public ::testing::Test
{
    EditorFixture() { plugin.dialogs = &dialogs; }
    ~EditorFixture() override
    {
        waitForLoads();
        editorWindow.reset();
    }

    /** Lets loads that a test started end, answering their calls on this thread. */
    void waitForLoads()
    {
        for (int i = 0; i < 500 && plugin.isLoading; ++i)
        {
            pumpMessages();
            juce::Thread::sleep (10);
        }
    }

    /** Opens the editor on the layout as if an instrument had loaded. */
    CQSPGUI& open (const juce::String& layout)
    {
        plugin.instrument.layoutXml = layout.toStdString();
        plugin.currentInstrumentPath = "/library/Test.qse";
        return reopen();
    }

    CQSPGUI& reopen()
    {
        editorWindow.reset();
        editorWindow.reset (plugin.createEditorIfNeeded());
        editorWindow->setVisible (true);
        return editor();
    }

    CQSPGUI& editor() { return *dynamic_cast<CQSPGUI*> (editorWindow.get()); }
    CPlayerGUI& panel() { return *editor().playerPanel; }

    std::vector<EngineEvent> takeEvents() { return plugin.instrument.takeQueuedEvents(); }

    CQSP plugin;
    RecordingDialogs dialogs;
    std::unique_ptr<juce::AudioProcessorEditor> editorWindow;
};
} // namespace guitest
