// The editor's size setting: the whole panel drawn at 100, 125, 150 or 200 %,
// chosen from the editor's context menu (a right-click anywhere on it) and kept in
// the settings file that every instance shares.
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class CEditorZoom : public juce::MouseListener
{
public:
    static constexpr std::array<int, 4> levels { 100, 125, 150, 200 };
    static constexpr int defaultPercent = 100;
    /** The settings key; its value is the percentage as text. */
    static constexpr const char* settingsKey = "editor zoom";

    /** `settings` may be null (nothing is remembered); `changed` runs after every choice. */
    CEditorZoom (juce::PropertiesFile* settings, juce::Component& editor, std::function<void()> changed);

    int getPercent() const { return percent; }
    float getScale() const { return (float) percent / 100.0f; }
    /** Takes a listed level, remembers it and reports the change; others are ignored. */
    void setPercent (int newPercent);
    /** A listed level, or the default for anything else (a value edited by hand). */
    static int parse (const juce::String& text);

    /** The context menu: a "Zoom" heading over the levels, the current one ticked. */
    juce::PopupMenu buildMenu() const;
    /** The menu's look: the panel's own, so it highlights in the instrument's colour. */
    juce::LookAndFeel* menuLook = nullptr;

    void mouseDown (const juce::MouseEvent& e) override;

private:
    juce::PropertiesFile* settings;
    juce::Component& editor;
    std::function<void()> changed;
    int percent = defaultPercent;
};
