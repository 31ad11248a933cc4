/*
 * Follows the mouse events of the watched controls and keeps a text box next to the one in use.
 * Entering, pressing or dragging sets the target and starts a timer; each tick reads the text
 * again and moves the box, so values that change by themselves stay current. Leaving the control
 * or losing it stops the timer and clears the target.
 */
#include "gui/CValuePopup.h"

CValuePopup::CValuePopup (std::function<juce::String (const juce::Component&)> reader, juce::Component& spaceToUse)
    : read (std::move (reader)), space (spaceToUse)
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

CValuePopup::~CValuePopup() = default;

void CValuePopup::watch (juce::Component& control)
{
    control.addMouseListener (this, false);
}

void CValuePopup::setColours (juce::Colour newBackground, juce::Colour newText)
{
    background = newBackground;
    textColour = newText;
    repaint();
}

// The popup listens to the controls, never to itself: it takes no mouse events.

void CValuePopup::mouseEnter (const juce::MouseEvent& e) { showFor (e.eventComponent); }
void CValuePopup::mouseDown (const juce::MouseEvent& e) { showFor (e.eventComponent); }
void CValuePopup::mouseDrag (const juce::MouseEvent& e) { showFor (e.eventComponent); }
void CValuePopup::mouseDoubleClick (const juce::MouseEvent& e) { showFor (e.eventComponent); }

void CValuePopup::mouseExit (const juce::MouseEvent& e)
{
    // A drag often leaves the control's bounds, so the box stays until mouseUp() decides.
    if (! e.mods.isAnyMouseButtonDown())
        hide();
}

void CValuePopup::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ended off the control leaves nothing hovered.
    if (e.eventComponent != nullptr && e.eventComponent->isMouseOver (true))
        refresh();
    else
        hide();
}

void CValuePopup::showFor (juce::Component* control)
{
    if (control == nullptr)
        return;
    target = control;
    // Drag events come in quickly, and restarting the timer for each would keep putting off its
    // next tick.
    if (! isTimerRunning())
        startTimer (refreshIntervalMs);
    refresh();
}

void CValuePopup::hide()
{
    stopTimer();
    target = nullptr;
    setVisible (false);
}

void CValuePopup::refresh()
{
    auto* control = target.getComponent();
    // The safe pointer turns null when the control is deleted, so a tick after that hides the box.
    if (control == nullptr || ! control->isShowing())
    {
        hide();
        return;
    }

    const auto newText = read (*control);
    const juce::Font font (fontHeight);
    const int width = font.getStringWidth (newText) + 2 * padding;
    const auto area = space.getLocalArea (control, control->getLocalBounds());

    // Above the control, or below it when there is no room; always on the panel.
    int y = area.getY() - gap - height;
    // A control at y 10 would put the box at 10 - 3 - 20 = -13, so it goes below instead.
    if (y < 0)
        y = area.getBottom() + gap;
    // The inner jmax keeps the upper limit from going negative when the text is wider than the
    // panel; the box then starts at 0.
    const int x = juce::jlimit (0, juce::jmax (0, space.getWidth() - width), area.getCentreX() - width / 2);
    setBounds (x, juce::jlimit (0, juce::jmax (0, space.getHeight() - height), y), width, height);

    if (newText != text)
    {
        text = newText;
        repaint();
    }
    if (! isVisible())
    {
        setVisible (true);
        toFront (false);
    }
}

void CValuePopup::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (background);
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (textColour.withAlpha (0.6f));
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setColour (textColour);
    g.setFont (fontHeight);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
