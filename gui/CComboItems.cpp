/*
 * Supplies the fixed texts of the combo boxes, chosen by binding code. Ids follow the order of the
 * texts, so inserting or moving one renumbers those after it.
 */
#include "gui/CComboItems.h"

#include "engine/MLayoutBindings.h"

namespace CComboItems
{
juce::StringArray forBinding (int binding)
{
    switch (MComboBinding (binding))
    {
        case MComboBinding::interpolation: return { "Low", "Mid", "High" };
        case MComboBinding::velocityCurve: return { "Normal", "Weak", "Strong" };
        case MComboBinding::voiceMode: return { "Poly", "Mono", "Legato" };
        case MComboBinding::lfoShape: return { "Triangle", "Sin", "Saw", "Square", "Exponent" };
        case MComboBinding::lfoTarget: return { "None", "Pitch", "Expression", "Pan" };
        case MComboBinding::lfoDepthSource: return { "None", "Mod Wheel", "After Touch", "Velocity" };
        case MComboBinding::filterType: return { "None", "Low Pass", "High Pass" };
        case MComboBinding::groupActivation: return { "Always", "Channel", "Note", "Controller", "Program", "Manual" };
        case MComboBinding::groupSelection: return { "Stack", "Round Robin", "Random Robin", "Total Random" };
        case MComboBinding::groupOutputBus:
        {
            // The texts count from 1 to 16, while the binding table's highest bus value is 15.
            juce::StringArray buses;
            for (int bus = 1; bus <= 16; ++bus)
                buses.add (juce::String (bus));
            return buses;
        }
        // Both sides share one list. The bracketed fraction is the triplet's real length, two
        // thirds of the plain note: 1/4 x 2/3 = 1/6.
        case MComboBinding::delaySyncLeft:
        case MComboBinding::delaySyncRight:
            return { "Use time", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64",
                     "1/2 Triplet (1/3)", "1/4 Triplet (1/6)", "1/8 Triplet (1/12)",
                     "1/16 Triplet (1/24)", "1/32 Triplet (1/48)", "1/64 Triplet (1/96)" };
        // Codes of knobs, buttons or unknown bindings get an empty list, not an error.
        default: return {};
    }
}
} // namespace CComboItems
