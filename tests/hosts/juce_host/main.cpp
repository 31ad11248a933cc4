// GoogleTest entry for the JUCE hosting tests: the main thread is JUCE's message thread.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main (int argc, char** argv)
{
    // Settings written by the hosted plug-ins must never reach the real user's home.
    const auto home = std::filesystem::temp_directory_path() / ("qsp-juce-host-home-" + std::to_string (::getpid()));
    std::filesystem::create_directories (home);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all (home);
    return result;
}
