// The instrument file reader under attack: the input is a ".qse" file lying beside
// the WAV files its samples may name. It is loaded through, then again with the
// load cancelled halfway, then once more; whatever loaded is played across the
// keyboard and its output must stay finite.
#include "FuzzCheck.h"
#include "FuzzInputFile.h"
#include "FuzzTarget.h"
#include "FuzzWavFiles.h"

#include "engine/MInstrument.h"
#include "engine/MInstrumentTestAccess.h"
#include "engine/QSEDelegate.h"

#include <cmath>
#include <vector>

namespace
{
/** Lets the load run, or cancels it after a number of samples; answers missing
    samples in turn with nothing, a WAV file that exists and one that does not. */
class Delegate : public QSEDelegate
{
public:
    bool onLoadProgress (float fraction, const std::string&, const std::string&) override
    {
        QSP_FUZZ_CHECK (fraction >= 0.0f && fraction <= 1.0f);
        if (cancelAfter < 0)
            ++progressCalls;
        return cancelAfter < 0 || ++progressCalls <= cancelAfter;
    }
    void onGroupsChanged() override {}
    void locateMissingSample (const std::string&, char* result) override
    {
        const std::string answers[] { {}, qspfuzz::scratchFolder() + "/a.wav", qspfuzz::scratchFolder() + "/gone.wav" };
        const auto& answer = answers[questions++ % 3];
        answer.copy (result, 511);
    }
    void onParametersChanged() override {}

    int cancelAfter = -1;
    int progressCalls = 0;
    int questions = 0;
};

void checkModel (const MInstrument& instrument)
{
    QSP_FUZZ_CHECK ((instrument.groupCount() == 0) == (instrument.currentGroup() == nullptr));
    QSP_FUZZ_CHECK (instrument.groupCount() == 0 || ! testAccess (instrument).activeGroups().empty());
    for (const auto* group : testAccess (instrument).activeGroups())
        QSP_FUZZ_CHECK (group->params.active == 1);
}

void play (MInstrument& instrument)
{
    constexpr int blockFrames = 128;
    std::vector<float> left (blockFrames), right (blockFrames);
    float* channels[] = { left.data(), right.data() };

    // Preparing again silences the effects, so no tail of an earlier input (a
    // delay line, a reverb) decides what this one plays.
    instrument.setSampleRate (44100.0f);
    testAccess (instrument).applyPendingUpdates();
    for (const int note : { 36, 60, 84 })
        instrument.addEvent (0x90, 0, note, 30 + note, note / 4);
    for (int block = 0; block < 4; ++block)
    {
        if (block == 2)
        {
            instrument.addEvent (0xB0, 0, 64, 0, 0);
            for (const int note : { 36, 60, 84 })
                instrument.addEvent (0x80, 0, note, 0, 5);
        }
        instrument.render (channels, 2, blockFrames);
        for (int i = 0; i < blockFrames; ++i)
            QSP_FUZZ_CHECK (std::isfinite (left[(std::size_t) i]) && std::isfinite (right[(std::size_t) i]));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qspfuzz::writeSampleWavs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static MInstrument instrument;
    const auto path = qspfuzz::writeInput ("input.qse", data, size);

    Delegate delegate;
    instrument.setDelegate (&delegate);
    testAccess (instrument).waitForRefills() = true;

    std::string text;
    instrument.peekHeader (path, text, 1);

    const bool loaded = instrument.load (path);
    checkModel (instrument);
    if (loaded)
        play (instrument);

    if (delegate.progressCalls > 1)
    {
        Delegate cancelling;
        cancelling.cancelAfter = delegate.progressCalls / 2;
        instrument.setDelegate (&cancelling);
        QSP_FUZZ_CHECK (! instrument.load (path));
        instrument.setDelegate (nullptr);
        QSP_FUZZ_CHECK (instrument.load (path) == loaded);
        checkModel (instrument);
    }

    // Nothing of this input outlives it: the next one rewrites the file.
    instrument.setDelegate (nullptr);
    instrument.clear();
    return 0;
}
