/*
 * Supplies the texts of the combo boxes, built afresh on every call. A text's place in its list
 * fixes its item id, so inserting one in the middle renumbers those after it.
 */
#include "gui/CComboItems.h"

namespace CComboItems
{
juce::StringArray forBinding (int binding)
{
    switch (binding)
    {
        case 1: return { "Low", "Mid", "High" };
        case 2: return { "Normal", "Weak", "Strong" };
        case 3: return { "Poly", "Mono", "Legato" };
        case 4: return { "Triangle", "Sin", "Saw", "Square", "Exponent" };
        case 5: return { "None", "Pitch", "Expression", "Pan" };
        case 6: return { "None", "Mod Wheel", "After Touch", "Velocity" };
        case 7: return { "None", "Low Pass", "High Pass" };
        case 100: return { "Always", "Channel", "Note", "Controller", "Program", "Manual" };
        case 101: return { "Stack", "Round Robin", "Random Robin", "Total Random" };
        case 102:
        {
            juce::StringArray buses;
            for (int bus = 1; bus <= 16; ++bus)
                buses.add (juce::String (bus));
            return buses;
        }
        // Both bindings share one list. The fraction in brackets is two thirds of the plain note:
        // 1/4 x 2/3 = 1/6.
        case 200:
        case 201:
            return { "Use time", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64",
                     "1/2 Triplet (1/3)", "1/4 Triplet (1/6)", "1/8 Triplet (1/12)",
                     "1/16 Triplet (1/24)", "1/32 Triplet (1/48)", "1/64 Triplet (1/96)" };
        default: return {};
    }
}
} // namespace CComboItems
