#pragma once

class RFader;

/** Told when the user moves a fader. */
class RFaderDelegate
{
public:
    virtual ~RFaderDelegate() = default;
    /** final: false while the thumb is dragged, true for clicks, wheel moves and double-clicks. */
    virtual void faderValueChanged (RFader* fader, bool final) = 0;
};
