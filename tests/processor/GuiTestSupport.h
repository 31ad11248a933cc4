// Helpers for the in-process editor tests: dialogs answered by the test, message
// pumping, mouse events, pictures encoded as layouts carry them, and rendering a
// component into an image without a display.
#pragma once

#include "processor/CUserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace guitest
{
/** Records every dialog instead of showing it; choosers wait for answer(). */
class RecordingDialogs : public CUserDialogs
{
public:
    struct Request
    {
        juce::String title;
        juce::File startFolder;
        juce::String pattern; // empty for folder choosers
        std::function<void (const juce::File&)> done;
    };

    void showMessage (const juce::String& title, const juce::String& text) override;
    /** Recorded with the answer it waits for. */
    void ask (const juce::String& title, const juce::String& question, std::function<void (bool)> answer) override;
    void chooseFolder (const juce::String& title, const juce::File& startFolder,
                       std::function<void (const juce::File&)> done) override;
    void chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                     std::function<void (const juce::File&)> done) override;

    /** Answers the oldest open chooser. */
    void answer (const juce::File& choice);

    std::vector<std::pair<juce::String, juce::String>> messages;
    std::vector<Request> requests;
    std::vector<std::pair<juce::String, std::function<void (bool)>>> questions;
};

/** Delivers the messages, async updates and calls waiting on the message thread. */
void pumpMessages();

/** A mouse event on the component at a position, pressed at another. */
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                          juce::Point<float> downPosition, int clicks = 1);

/** The picture as PNG bytes in JUCE's memory-block base-64 text. */
juce::String base64Png (const juce::Image& image);

/** A picture whose pixels are all `colour`. */
juce::Image filled (int width, int height, juce::Colour colour);

/** The component as painted, at its own size. */
juce::Image render (juce::Component& component);
} // namespace guitest
