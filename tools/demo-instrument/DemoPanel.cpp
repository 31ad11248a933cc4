/*
 * Describes the electric piano's player panel as tables of sections, effects and controls, with
 * pixel bounds, string properties and captions. Small builders turn a position and an engine
 * binding into a Control, and controls() assembles the panel from them, taking the effects row
 * from effects() and the meter positions from meterSlots(). The three tables are built on first
 * use and then shared by constant reference. Switch notes and the keyboard's top key come from the
 * key map, so the panel and the samples agree.
 */
#include "DemoPanel.h"

#include "DemoKeyMap.h"

namespace demo::panel
{
namespace
{
using Properties = std::vector<std::pair<juce::String, juce::String>>;

// Colour attributes: the JUCE colour id plus 100, in decimal.
const juce::String labelText = "16777957";
// For example, ComboBox::textColourId is 0x1000a00, or 16779776, which makes its attribute
// 16779876.
const juce::String comboText = "16779876", comboOutline = "16780388", comboButton = "16780644", comboArrow = "16780900",
                   comboBackground = "16780132";
// MidiKeyboardComponent's ids run on from 0x1005000, or 16797696, hence 16797796 to 16797800.
const juce::String whiteKeys = "16797796", blackKeys = "16797797", keySeparator = "16797798", keyHover = "16797799",
                   keyDown = "16797800";

const juce::String warmWhite = "fff3e2c7", dimText = "ffb9a58c";

// The envelope knobs act on both articulations and show the sustained one.
const juce::String bothArticulations = "3";

// Property 2 carries the binding, 7 the font height and 5 the JUCE justification flags as a plain
// integer, 33 for centredLeft and 36 for centred. The caption stays empty, so the background gets
// no text for a label.
Control label (juce::Rectangle<int> bounds, MLabelBinding binding, double fontHeight, int justification, const juce::String& colour)
{
    return { "label", bounds,
             { { "2", juce::String (storedNumber (binding)) }, { "7", juce::String (fontHeight) }, { "5", juce::String (justification) }, { labelText, colour } },
             {} };
}

// The point is the knob's top left corner, not its centre. Property 9 is left out altogether when
// no groups are given, rather than written empty.
Control knob (juce::Point<int> at, bool big, MKnobBinding binding, const juce::String& caption, const juce::String& groups = {})
{
    const int side = big ? 56 : 40;
    Properties properties { { "1", juce::String (big ? bigKnob : smallKnob) },
                            { "2", juce::String (storedNumber (binding)) },
                            { "11", juce::String (knobFrames) } };
    if (groups.isNotEmpty())
        properties.emplace_back ("9", groups);
    return { "knob", { at.x, at.y, side, side }, properties, caption };
}

// Extra properties are appended without a check for duplicates, so more must not repeat ids 1 or
// 2.
Control imageButton (juce::Rectangle<int> bounds, int picture, MButtonBinding binding, Properties more = {})
{
    Properties properties { { "1", juce::String (picture) }, { "2", juce::String (storedNumber (binding)) } };
    properties.insert (properties.end(), more.begin(), more.end());
    return { "button", bounds, properties, {} };
}

Control combo (juce::Rectangle<int> bounds, MComboBinding binding, const juce::String& caption)
{
    return { "combo", bounds,
             { { "2", juce::String (storedNumber (binding)) }, { comboText, warmWhite }, { comboOutline, "ff6b5a48" }, { comboButton, "00000000" },
               { comboArrow, "fff0a030" }, { comboBackground, "ff1f1a17" } },
             caption };
}

// Five columns start at x = 100, 240, 380, 520 and 660. The last knob ends at 786, inside the
// section's right edge at 806; a sixth column would start at 800 and not fit.
constexpr int effectsLeft = 100, effectsStep = 140, effectsTop = 242;
} // namespace

// Order matters: an entry's index sets both its column and its picture id, firstEffectButton plus
// the index, so DRIVE is 10 and REVERB is 14.
const std::vector<EffectSwitch>& effects()
{
    static const std::vector<EffectSwitch> list {
        { "DRIVE", MButtonBinding::distortionOn, MKnobBinding::distortionDrive, "AMOUNT" },
        { "AMP", MButtonBinding::convolutionOn, std::nullopt, {} },
        { "DELAY", MButtonBinding::delayOn, MKnobBinding::delayMix, "MIX" },
        { "CHORUS", MButtonBinding::chorusOn, MKnobBinding::chorusMix, "MIX" },
        { "REVERB", MButtonBinding::reverbOn, MKnobBinding::reverbMix, "MIX" },
    };
    return list;
}

// The upper four sections are 10 pixels apart and end at 604 + 202 = 806, the same right edge as
// the effects section below them.
const std::vector<Section>& sections()
{
    static const std::vector<Section> list {
        { "KEY SWITCH", { 14, 62, 130, 172 } },
        { "ENVELOPE", { 154, 62, 270, 172 } },
        { "TONE", { 434, 62, 160, 172 } },
        { "OUTPUT", { 604, 62, 202, 172 } },
        { "EFFECTS", { 14, effectsTop, 792, 62 } },
    };
    return list;
}

// Centred on the fader in controls(): 636 + 3 and 622 + 17 are both 639. The fader's bounds are
// typed separately there, so move the two together.
juce::Rectangle<int> faderGroove()
{
    return { 636, 84, 6, 128 };
}

std::vector<juce::Rectangle<int>> meterSlots()
{
    return { { 668, 80, 8, 136 }, { 680, 80, 8, 136 } };
}

// The lambda fills the table once, on the first call. It reads this file's namespace-level
// strings, so that first call must come after static initialisation.
const std::vector<Control>& controls()
{
    static const std::vector<Control> list = []
    {
        std::vector<Control> c;

        // Header: the instrument name opens the instrument menu, the group name the group menu.
        c.push_back (label ({ 200, 10, 330, 26 }, MLabelBinding::instrumentName, 21.0, juce::Justification::centredLeft, warmWhite));
        c.push_back (label ({ 200, 36, 330, 16 }, MLabelBinding::groupName, 12.0, juce::Justification::centredLeft, dimText));
        c.push_back (imageButton ({ 560, 16, 24, 24 }, previousGroup, MButtonBinding::previousGroup));
        c.push_back (imageButton ({ 588, 16, 120, 24 }, groupMenu, MButtonBinding::groupMenu));
        c.push_back (imageButton ({ 712, 16, 24, 24 }, nextGroup, MButtonBinding::nextGroup));
        c.push_back (imageButton ({ 748, 16, 24, 24 }, infoButton, MButtonBinding::instrumentInfo));
        c.push_back (imageButton ({ 780, 16, 24, 24 }, stopButton, MButtonBinding::allSoundOff));

        // Key switches as note buttons, and the groups they leave playing.
        c.push_back (imageButton ({ 29, 92, 100, 30 }, sustainButton, MButtonBinding::note, { { "10", juce::String (keys::sustainSwitch) } }));
        c.push_back (imageButton ({ 29, 130, 100, 30 }, shortButton, MButtonBinding::note, { { "10", juce::String (keys::shortSwitch) } }));
        c.push_back (label ({ 20, 184, 118, 44 }, MLabelBinding::activeGroups, 11.0, juce::Justification::centred, dimText));

        // Four 56-pixel knobs at a step of 64 run from 168 to 416, the width of the combo box
        // below them.
        c.push_back (knob ({ 168, 94 }, true, MKnobBinding::groupAttack, "ATTACK", bothArticulations));
        c.push_back (knob ({ 232, 94 }, true, MKnobBinding::groupDecay, "DECAY", bothArticulations));
        c.push_back (knob ({ 296, 94 }, true, MKnobBinding::groupSustain, "SUSTAIN", bothArticulations));
        c.push_back (knob ({ 360, 94 }, true, MKnobBinding::groupRelease, "RELEASE", bothArticulations));
        c.push_back (combo ({ 168, 198, 248, 22 }, MComboBinding::velocityCurve, "VELOCITY CURVE"));

        c.push_back (knob ({ 450, 94 }, true, MKnobBinding::filterCutoff, "CUTOFF"));
        c.push_back (knob ({ 522, 94 }, true, MKnobBinding::velocityFloor, "DYNAMICS"));
        c.push_back (combo ({ 450, 198, 128, 22 }, MComboBinding::filterType, "FILTER"));

        c.push_back ({ "fader", { 622, 80, 34, 136 }, { { "1", juce::String (faderThumb) }, { "2", juce::String (storedNumber (MKnobBinding::gain)) } }, {} });
        // For a meter, property 2 is the channel counted from 1, not a binding. Its bounds are the
        // slot itself, so bar and background line up.
        for (int channel = 0; channel < 2; ++channel)
            c.push_back ({ "meter", meterSlots()[(size_t) channel],
                           { { "1", juce::String (meterBar) }, { "2", juce::String (channel + 1) }, { "4", "-42,0" } }, {} });
        c.push_back (knob ({ 724, 80 }, false, MKnobBinding::pan, "PAN"));
        c.push_back (knob ({ 724, 150 }, false, MKnobBinding::lfoDepth, "VIBRATO"));

        for (size_t i = 0; i < effects().size(); ++i)
        {
            const auto& effect = effects()[i];
            const int x = effectsLeft + (int) i * effectsStep;
            // The 24-pixel button sits 19 below the top of the 62-pixel section, which centres it.
            c.push_back (imageButton ({ x, effectsTop + 19, 78, 24 }, firstEffectButton + (int) i, effect.binding, { { "3", "1" } }));
            // AMP has no knob, so its space stays blank. The others start 8 pixels after the
            // 78-pixel button and leave 17 pixels beneath for the caption.
            if (effect.knobBinding)
                c.push_back (knob ({ x + 86, effectsTop + 5 }, false, *effect.knobBinding, effect.knobCaption));
        }

        // Property 4 comes out as "24,103", which takes in the key switches as well as the playing
        // range.
        c.push_back ({ "keyboard", { 14, 312, 792, 72 },
                       { { "2", "1" }, { "3", "1" }, { "4", juce::String (keys::sustainSwitch) + "," + juce::String (keys::highestKey) },
                         { whiteKeys, "fff4efe6" }, { blackKeys, "ff1c1a18" }, { keySeparator, "ff6b625a" }, { keyHover, "40f0a030" },
                         { keyDown, "ccf0a030" } },
                       {} });
        return c;
    }();
    return list;
}
} // namespace demo::panel
