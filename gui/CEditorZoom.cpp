/*
 * Keeps the editor's zoom level and offers the choice in a menu. The stored text is parsed once at
 * construction, without running the callback; later choices go through setPercent, which stores
 * the level and then reports it. The menu is asynchronous, so a choice arrives after mouseDown has
 * returned.
 */
#include "gui/CEditorZoom.h"

#include <algorithm>

CEditorZoom::CEditorZoom (juce::PropertiesFile* settingsToUse, juce::Component& editorToUse, std::function<void()> onChange)
    : settings (settingsToUse), editor (editorToUse), changed (std::move (onChange))
{
    if (settings != nullptr)
        percent = parse (settings->getValue (settingsKey));
}

int CEditorZoom::parse (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Signs, points and a trailing "%" all lead to the default, so "125%" gives 100.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
        return defaultPercent;
    const int value = trimmed.getIntValue();
    return std::find (levels.begin(), levels.end(), value) != levels.end() ? value : defaultPercent;
}

void CEditorZoom::setPercent (int newPercent)
{
    if (std::find (levels.begin(), levels.end(), newPercent) == levels.end())
        return;
    percent = newPercent;
    if (settings != nullptr)
        settings->setValue (settingsKey, juce::String (percent));
    // Runs last, so a callback that calls getScale gets the new level.
    if (changed)
        changed();
}

juce::PopupMenu CEditorZoom::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    // The item id is the percentage itself, so the menu's result can go straight to setPercent; 0
    // is left to mean a dismissed menu.
    for (const int level : levels)
        menu.addItem (level, juce::String (level) + " %", true, level == percent);
    return menu;
}

void CEditorZoom::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;
    auto menu = buildMenu();
    menu.setLookAndFeel (menuLook);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor).withMousePosition(),
                        [zoom = juce::Component::SafePointer<juce::Component> (&editor), this] (int chosen)
                        {
                            // The editor owns this object: both are gone together.
                            if (zoom != nullptr && chosen > 0)
                                setPercent (chosen);
                        });
}
