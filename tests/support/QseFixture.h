// Instrument files for tests, made with the qse-tool writer: small embedded
// records with recognisable data, referenced samples, and a delegate that records
// what the loader asks and answers from a script.
#pragma once

#include "support/WavFixture.h"

#include "QseWriter.h"
#include "engine/QSEDelegate.h"

#include <deque>
#include <string>
#include <vector>

namespace qsptest
{
/** A new instrument with one cheap voice and memory-mode samples unless a test says
    otherwise, so that thousands of loads stay fast. */
qse::InstrumentEntry smallInstrument (bool embedded);

/** The block of a sample of that many frames answering every key and velocity. */
MSampleParams wholeSample (std::int64_t frames);

/** An embedded sample whose record holds frames x channels 16-bit values (format 2)
    or floats (format 4) counting up from first, one step per value. */
qse::SampleEntry recordSample (const std::string& name, std::int64_t frames, int channels = 1, int format = 2,
                               int first = 1);

/** A sample that names a WAV file, with a block for that many frames. */
qse::SampleEntry namedSample (const std::string& name, std::int64_t frames = 100);

/** Writes the instrument to a file; a failing write fails the test. */
std::string writeQse (const std::string& path, const qse::InstrumentEntry& instrument);

Bytes readBytes (const std::string& path);

class RecordingDelegate : public QSEDelegate
{
public:
    struct Progress
    {
        float fraction;
        std::string group, sample;
    };

    bool onLoadProgress (float fraction, const std::string& groupName, const std::string& sampleName) override;
    void onGroupsChanged() override { ++groupChanges; }
    /** Answers with the next scripted answer, or nothing once they are used up. */
    void locateMissingSample (const std::string& path, char* result) override;
    void onParametersChanged() override { ++parameterChanges; }

    std::vector<Progress> progress;
    std::vector<std::string> questions;
    std::deque<std::string> answers;
    /** Progress reports answered with true before the next one cancels; -1 never cancels. */
    int cancelAfter = -1;
    int groupChanges = 0;
    int parameterChanges = 0;
};
} // namespace qsptest
