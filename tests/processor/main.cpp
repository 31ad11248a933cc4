// GoogleTest entry for the in-process plug-in tests: the main thread is JUCE's
// message thread, as in a host.
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
