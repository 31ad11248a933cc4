// What qsp-render tells its user: samples the instrument goes without, clipping,
// the JSON summary, progress on a terminal, quiet runs; the files it writes (buses,
// stems, sample formats); and memory that does not grow with the render's length.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qsptest;

namespace
{
// Parses stdout alone, since warnings go to stderr and would spoil the JSON. A failed parse is
// recorded with EXPECT, because ASSERT cannot be used in a function that returns a value; the
// caller then goes on with whatever document is left.
juce::var parseJson (const ToolRun& run)
{
    juce::var document;
    const auto result = juce::JSON::parse (juce::String::fromUTF8 (run.out.c_str()), document);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << "\n" << run.output;
    return document;
}

bool contains (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}
} // namespace

TEST (QspRenderMissingSamples, EachIsListedAndTheRenderFailsUnlessAllowed)
{
    struct Case
    {
        const char* what;
        bool remove;
    };
    // Both faults must give the same messages: one run has no sine.wav at all, the other a file of
    // six bytes that starts like a WAV and stops inside the RIFF size.
    for (const auto& c : { Case { "missing", true }, Case { "unreadable", false } })
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        sineInstrument (folder);
        oneNoteMidi (folder);
        if (c.remove)
            std::filesystem::remove (folder.pathOf ("sine.wav"));
        else
            folder.write ("sine.wav", { 'R', 'I', 'F', 'F', 0, 0 });

        const auto refused = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav");
        EXPECT_EQ (refused.exitCode, 1) << refused.output;
        EXPECT_TRUE (contains (refused.err, "qsp-render: missing sample ")) << refused.err;
        EXPECT_TRUE (contains (refused.err, "sine.wav (group \"Sine\")\n")) << refused.err;
        EXPECT_TRUE (contains (refused.err, "qsp-render: 1 sample is missing or unreadable; --allow-missing renders without them"))
            << refused.err;
        // A refused render leaves no output behind, so a script cannot mistake an incomplete file
        // for a result.
        EXPECT_FALSE (std::filesystem::exists (folder.pathOf ("out.wav")));

        const auto allowed = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --allow-missing --json");
        ASSERT_EQ (allowed.exitCode, 0) << allowed.output;
        EXPECT_TRUE (contains (allowed.err, "qsp-render: warning: missing sample ")) << allowed.err;
        const auto summary = parseJson (allowed);
        // ASSERT, because the lines below index the first entry.
        ASSERT_EQ (summary["missingSamples"].size(), 1);
        EXPECT_TRUE (summary["missingSamples"][0]["path"].toString().endsWith ("sine.wav"));
        EXPECT_EQ (summary["missingSamples"][0]["group"].toString(), "Sine");
        // Silence has no finite level in decibels (the logarithm of zero), and JSON has no
        // infinity, so the peak is null. An absent key would read as void here as well.
        EXPECT_TRUE (summary["buses"][0]["peakDb"].isVoid()) << "silence without the sample";
    }
}

TEST (QspRenderClipping, ClippedSamplesAreCountedPerBusWithTheFirstTimeAndWarnedOf)
{
    TempFolder folder;
    // A gain of 24 dB multiplies by 10^(24/20), about 15.8. Even a sine peaking at 0.2 would reach
    // about 3.2, far over full scale, so most of each cycle clips.
    sineInstrument (folder, 0, 24.0f);
    oneNoteMidi (folder);

    const auto run = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --tail 0.5 --buses 0,1 --json");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto summary = parseJson (run);
    const auto& main = summary["buses"][0];
    EXPECT_GT ((juce::int64) main["clippedSamples"], 10000);
    // Clipping has to start with the note, so the time of the first clip lies within its first 50
    // ms.
    EXPECT_LT ((double) main["firstClipSeconds"], 0.05);
    EXPECT_EQ ((juce::int64) summary["buses"][1]["clippedSamples"], 0);
    EXPECT_TRUE (summary["buses"][1]["firstClipSeconds"].isVoid());
    // The expected text is built from the JSON count, so the warning and the summary must agree;
    // the time after it is left open.
    EXPECT_TRUE (contains (run.err, "qsp-render: warning: Main clipped: " + main["clippedSamples"].toString().toStdString()
                                        + " samples at full scale, the first at "))
        << run.err;
    EXPECT_FALSE (contains (run.err, "Aux 1 clipped"));

    // Renders again without --buses and --json. The count printed on stdout must equal the JSON
    // one, so it may not depend on which other buses are written.
    const auto text = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --tail 0.5");
    EXPECT_TRUE (contains (text.out, "clipped " + main["clippedSamples"].toString().toStdString() + " (first at ")) << text.out;

    const auto quiet = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --tail 0.5 --quiet");
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.output, "") << "quiet prints errors only";
}

TEST (QspRenderSummary, TheJsonSummaryHoldsLengthLevelsVoicesSpeedAndMemory)
{
    TempFolder folder;
    sineInstrument (folder);
    oneNoteMidi (folder);
    const auto run = runRender (folder, "--instrument sine.qse --midi note.mid --out out.wav --rate 44100 --tail 1 --json");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // With nothing missing and nothing clipped, --json leaves stderr empty.
    EXPECT_EQ (run.err, "");

    const auto summary = parseJson (run);
    // The command line names the file relative to the folder, yet the summary must give its full
    // path.
    EXPECT_EQ (summary["instrument"].toString().toStdString(), folder.pathOf ("sine.qse"));
    EXPECT_NEAR ((double) summary["seconds"], 2.0, 0.001);
    EXPECT_NEAR ((double) (juce::int64) summary["frames"], 88200.0, 1.0);
    EXPECT_EQ ((double) summary["sampleRate"], 44100.0);
    EXPECT_EQ (summary["format"].toString(), "int24");
    ASSERT_EQ (summary["files"].size(), 1);
    EXPECT_EQ (summary["files"][0].toString().toStdString(), folder.pathOf ("out.wav"));
    ASSERT_EQ (summary["buses"].size(), 1);
    EXPECT_EQ (summary["buses"][0]["name"].toString(), "Main");
    EXPECT_GT ((double) summary["buses"][0]["peakDb"], -20.0);
    // A sine's RMS lies about 3 dB under its peak, and the silent tail can only lower it further,
    // so equal values would mean that one was reported as the other.
    EXPECT_LT ((double) summary["buses"][0]["rmsDb"], (double) summary["buses"][0]["peakDb"]);
    EXPECT_EQ ((int) summary["voicesUsed"], 1);
    EXPECT_GT ((double) summary["realTimeFactor"], 0.0);
    // The floor of a million also catches a wrong unit: 20 MB given in kilobytes would read as
    // about 20000.
    EXPECT_GT ((double) (juce::int64) summary["peakMemoryBytes"], 1.0e6);
    EXPECT_EQ (summary["missingSamples"].size(), 0);
}

TEST (QspRenderFiles, ChosenBusesGoToOneFileOrAStemEachInTheChosenFormat)
{
    struct Case
    {
        const char* what;
        const char* arguments;
        std::vector<std::string> files;
        int bits;
    };
    // Stem files take the name given to --out with the bus name before the extension. Four
    // channels are two stereo buses, so the last case expects the same two names as the explicit
    // list, but in the default 24 bits.
    const Case cases[] = {
        { "aux bus alone", "--buses 1 --out mix.wav", { "mix.wav" }, 24 },
        { "stems in floats", "--buses main,aux1 --stems --format float32 --out mix.wav", { "mix-main.wav", "mix-aux1.wav" }, 32 },
        { "stems of the first four channels", "--channels 4 --stems --out mix.wav", { "mix-main.wav", "mix-aux1.wav" }, 24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder folder;
        sineInstrument (folder, 1);
        oneNoteMidi (folder);
        const auto run = runRender (folder, std::string ("--instrument sine.qse --midi note.mid --tail 0.5 ") + c.arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        for (const auto& name : c.files)
        {
            SCOPED_TRACE (name);
            juce::WavAudioFormat wav;
            // Opens the file a second time because readWav hands back only samples and rate, not
            // the stored format. The reader owns the stream, and the true deletes the stream if no
            // reader can be made.
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::FileInputStream (juce::File (folder.pathOf (name))), true));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
            EXPECT_EQ (reader->usesFloatingPointData, c.bits == 32);
            double rate = 0;
            const auto audio = readWav (folder.pathOf (name), rate);
            ASSERT_EQ (audio->getNumChannels(), 2);
            EXPECT_GT (peakOf (*audio, 0), 0.2f) << "the group plays on the aux bus and in the main mix";
        }
        // The five are sine.qse, sine.wav, note.mid and the two text files that catch stdout and
        // stderr. With two stems the folder must hold 7 entries; a leftover temporary file or an
        // unasked mix.wav would make 8.
        EXPECT_EQ (std::distance (std::filesystem::directory_iterator (folder.path()), {}), 5 + (std::ptrdiff_t) c.files.size())
            << "nothing else written (besides the fixture and what the tool printed)";
    }
}

TEST (QspRenderMemory, PeakMemoryStaysWithinTenPercentAsTheRenderGrowsTenfold)
{
    TempFolder folder;
    sineInstrument (folder);
    oneNoteMidi (folder);
    // Gives the peak memory that the tool reports about itself. Each call is a new process, so the
    // long render's figure does not include the short one's.
    const auto peakOfRender = [&folder] (const char* tail)
    {
        const auto run = runRender (folder, std::string ("--instrument sine.qse --midi note.mid --out long.wav --buses 0-3 --json --tail ") + tail);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return (double) (juce::int64) parseJson (run)["peakMemoryBytes"];
    };
    // 20 and 200 seconds of four stereo buses: 25 MB more than the short one if kept in memory.
    const double shorter = peakOfRender ("19");
    const double longer = peakOfRender ("199");
    EXPECT_GT (shorter, 0.0);
    // The limit is relative: if the short render peaks at 60 MB, the long one may reach just under
    // 66 MB.
    EXPECT_LT (longer, shorter * 1.10) << "peak memory " << shorter << " bytes for 20 s, " << longer << " for 200 s";
}

TEST (QspRenderProgress, OnATerminalItShowsProgressWithTheTimeLeftUnlessQuiet)
{
    TempFolder folder;
    sineInstrument (folder);
    oneNoteMidi (folder);
    // script(1) gives the render a terminal.
    const auto onTerminal = [&folder] (const std::string& arguments)
    {
        // runTool sends stdout to a file, so the render would see no terminal without script. -e
        // passes on the render's exit code, -c takes the command and /dev/null takes the
        // typescript. The double quotes keep the command one argument for the outer shell, so the
        // arguments must not contain any themselves; the single quotes protect the tool's path.
        return runTool (folder, "script", "-qec \"'" QSP_RENDER_PATH "' --instrument sine.qse --midi note.mid --tail 5 " + arguments + "\" /dev/null");
    };
    const auto shown = onTerminal ("");
    ASSERT_EQ (shown.exitCode, 0) << shown.output;
    // One second of note and five of tail make the 6.0 s. On the terminal both of the render's
    // streams arrive in script's stdout, so out is searched for everything.
    EXPECT_TRUE (contains (shown.out, "100%  6.0 of 6.0 s  0 s left")) << shown.out;
    EXPECT_TRUE (contains (shown.out, "wrote ")) << shown.out;

    const auto quiet = onTerminal ("--quiet");
    ASSERT_EQ (quiet.exitCode, 0) << quiet.output;
    // The percent sign stands for the whole progress line, in which it appears at every step.
    EXPECT_FALSE (contains (quiet.out, "%")) << quiet.out;
}
