/*
 * Replaces the user and the running message loop in GUI tests. RecordingDialogs only stores what
 * it is asked; a stored callback runs when the test answers it, and file and folder requests are
 * answered oldest first. The other helpers deliver queued messages on the calling thread, build
 * mouse events and turn components into images.
 */
#include "GuiTestSupport.h"

namespace juce
{
// The framework's Linux message loop step (no modal loops in plug-in builds).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace guitest
{
void RecordingDialogs::showMessage (const juce::String& title, const juce::String& text)
{
    messages.emplace_back (title, text);
}

void RecordingDialogs::ask (const juce::String&, const juce::String& question, std::function<void (bool)> answer)
{
    questions.emplace_back (question, std::move (answer));
}

void RecordingDialogs::chooseFolder (const juce::String& title, const juce::File& startFolder,
                                     std::function<void (const juce::File&)> done)
{
    requests.push_back ({ title, startFolder, {}, std::move (done) });
}

void RecordingDialogs::chooseFile (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                                   std::function<void (const juce::File&)> done)
{
    requests.push_back ({ title, startFolder, pattern, std::move (done) });
}

void RecordingDialogs::answer (const juce::File& choice)
{
    // Taken out of the list before the call, because the callback may open another chooser and so
    // change the list. There must be a waiting request.
    auto request = std::move (requests.front());
    requests.erase (requests.begin());
    request.done (choice);
}

void pumpMessages()
{
    // Stops when the queue is empty; the limit of 1000 ends the loop even if handlers keep posting
    // new messages.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                          juce::Point<float> downPosition, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The event counts as a drag exactly when position and downPosition differ.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             clicks, position != downPosition);
}

juce::String base64Png (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock().toBase64Encoding();
}

juce::Image filled (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

juce::Image render (juce::Component& component)
{
    // An image needs at least one pixel each way, even for a component without size. It starts
    // transparent, so unpainted areas stay recognisable.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace guitest
