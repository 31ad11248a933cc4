// The layout document builder under attack: the input is an instrument's layout
// text. The player panel is built from it without a display, built again (as after
// the next load), and painted.
#include "FuzzCheck.h"
#include "FuzzDialogs.h"
#include "FuzzTarget.h"

#include "engine/MInstrument.h"
#include "gui/CPlayerGUI.h"
#include "platform/QspLimits.h"

#include <juce_gui_basics/juce_gui_basics.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // This thread becomes the message thread. JUCE stays up until the process ends:
    // shut down from a static destructor it would outlive its own singletons.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    return juce != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static MInstrument instrument;
    instrument.layoutXml.assign (reinterpret_cast<const char*> (data), size);

    qspfuzz::SilentDialogs dialogs;
    CPlayerGUI panel (&instrument, nullptr);
    panel.dialogs = &dialogs;
    for (int build = 0; build < 2; ++build)
    {
        dialogs.messages = 0;
        panel.loadLayout();
        QSP_FUZZ_CHECK (dialogs.messages <= 1);
        QSP_FUZZ_CHECK (panel.getWidth() <= qsp::limits::maxPanelSide && panel.getHeight() <= qsp::limits::maxPanelSide);
        QSP_FUZZ_CHECK (panel.controls.size() == panel.labels.size() + panel.keyboards.size() + panel.knobs.size()
                                                     + panel.combos.size() + panel.buttons.size() + panel.faders.size()
                                                     + panel.meters.size());
    }

    // A corner of the panel is enough to paint every control that reaches into it.
    juce::Image canvas (juce::Image::ARGB, 400, 300, true);
    juce::Graphics g (canvas);
    panel.paintEntireComponent (g, false);
    return 0;
}
