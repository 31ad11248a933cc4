// Outside input that once cost memory or time out of all proportion to its size:
// deep layouts, huge texts, too many controls, pictures whose data inflates far
// beyond their size and instruments of many groups. Each runs through the real
// editor or loader in a child process with a time limit, measuring its peak memory.
#include "ChildCheck.h"
#include "GuiTestSupport.h"
#include "ProcessorTestSupport.h"

#include "gui/CPlayerGUI.h"
#include "gui/CQSPGUI.h"
#include "platform/QspLimits.h"
#include "processor/CQSP.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <sstream>

namespace
{
constexpr std::int64_t megabyte = 1024 * 1024;

std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

/** A root holding elements nested `levels` deep in all, the root included. */
std::string nestedLayout (int levels)
{
    return "<player>" + repeated ("<g>", levels - 1) + repeated ("</g>", levels - 1) + "</player>";
}

std::string textElement (size_t textBytes, const char* tag = "label")
{
    return std::string ("<") + tag + " 8=\"" + std::string (textBytes, 'x') + "\"/>";
}

std::string labelLayout (size_t textBytes, const char* tag = "label")
{
    return "<player>" + textElement (textBytes, tag) + "</player>";
}

std::string controlsLayout (const std::string& element, int count)
{
    return "<player>" + repeated (element, count) + "</player>";
}

// PNG pictures written chunk by chunk, with image data that goes on after the
// picture's rows are filled.
using Bytes = std::vector<std::uint8_t>;

void bigEndian32 (Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (value >> shift));
}

void appendChunk (Bytes& png, const char* type, const Bytes& data)
{
    bigEndian32 (png, (std::uint32_t) data.size());
    const size_t start = png.size();
    png.insert (png.end(), type, type + 4);
    png.insert (png.end(), data.begin(), data.end());
    bigEndian32 (png, (std::uint32_t) crc32 (0, png.data() + start, (uInt) (png.size() - start)));
}

Bytes deflated (z_stream& stream, Bytes input, int flush)
{
    Bytes output (input.size() + 1024);
    stream.next_in = input.data();
    stream.avail_in = (uInt) input.size();
    stream.next_out = output.data();
    stream.avail_out = (uInt) output.size();
    deflate (&stream, flush);
    output.resize (output.size() - stream.avail_out);
    return output;
}

/** A 4 x 4 RGBA picture (pixel (x, y) red x * 60, green y * 60, opaque) whose
    compressed data goes on with `extraMegabytes` MB of zeros and then breaks off
    with the file: no end of the stream, no end chunk. */
Bytes inflatingPng (int extraMegabytes)
{
    z_stream stream {};
    deflateInit (&stream, 9);
    Bytes rows;
    for (int y = 0; y < 4; ++y)
    {
        rows.push_back (0); // no filter
        for (int x = 0; x < 4; ++x)
            rows.insert (rows.end(), { (std::uint8_t) (x * 60), (std::uint8_t) (y * 60), 0, 255 });
    }
    // After a full flush the compressor starts afresh, so each megabyte of zeros
    // compresses to the same bytes and is copied instead of compressed again.
    auto data = deflated (stream, rows, Z_FULL_FLUSH);
    const auto zeros = deflated (stream, Bytes ((size_t) megabyte, 0), Z_FULL_FLUSH);
    deflateEnd (&stream);
    for (int i = 0; i < extraMegabytes; ++i)
        data.insert (data.end(), zeros.begin(), zeros.end());

    Bytes png { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    Bytes header;
    bigEndian32 (header, 4);
    bigEndian32 (header, 4);
    header.insert (header.end(), { 8, 6, 0, 0, 0 }); // 8 bits, RGBA, not interlaced
    appendChunk (png, "IHDR", header);
    appendChunk (png, "IDAT", data);
    return png;
}

std::string pictureLayout (const Bytes& png)
{
    return "<player><images><1>" + juce::MemoryBlock (png.data(), png.size()).toBase64Encoding().toStdString()
         + "</1></images><knob 1=\"1\"/></player>";
}

/** What opening the editor on a layout must give. */
struct LayoutCase
{
    const char* name;
    std::function<std::string()> layout;
    /** The text the layout error box must contain; empty when no box may show. */
    const char* errorText;
    int controls;
    std::int64_t peakBytes;
};

std::string checkEditorOn (const LayoutCase& c)
{
    childcheck::limitAddressSpaceGrowth (4 * c.peakBytes + 2048 * megabyte);
    const auto layout = c.layout();
    const auto start = childcheck::peakResidentBytes();
    std::ostringstream failure;
    {
        CQSP plugin;
        guitest::RecordingDialogs dialogs;
        plugin.dialogs = &dialogs;
        plugin.instrument.layoutXml = layout;
        plugin.currentInstrumentPath = "/library/Test.qse";
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        editor->setVisible (true);
        auto& panel = *dynamic_cast<CQSPGUI&> (*editor).playerPanel;
        guitest::render (*editor);
        guitest::pumpMessages();

        if (panel.controls.size() != c.controls)
            failure << "controls: " << panel.controls.size() << " instead of " << c.controls << "\n";
        const bool wantsError = c.errorText[0] != '\0';
        if (dialogs.messages.size() != (wantsError ? 1u : 0u))
            failure << "message boxes: " << dialogs.messages.size() << "\n";
        else if (wantsError
                 && (dialogs.messages[0].first != "Layout XML Format Error"
                     || ! dialogs.messages[0].second.contains (c.errorText)))
            failure << "message: " << dialogs.messages[0].first << ": " << dialogs.messages[0].second << "\n";
        if (c.controls == 1 && ! wantsError && panel.images.size() == 1)
        {
            const auto picture = panel.images[0];
            if (picture.getWidth() != 4 || picture.getHeight() != 4 || picture.getPixelAt (3, 2) != juce::Colour (180, 120, 0))
                failure << "picture: " << picture.getWidth() << " x " << picture.getHeight() << "\n";
        }
        else if (c.controls == 1 && ! wantsError)
        {
            failure << "pictures: " << panel.images.size() << " instead of 1\n";
        }
        editor.reset();
        qsptest::waitForLoads (plugin);
    }
    const auto peak = childcheck::peakResidentBytes() - start;
    if (peak > c.peakBytes)
        failure << "peak memory grew by " << peak / megabyte << " MB, more than " << c.peakBytes / megabyte << " MB\n";
    return failure.str();
}
} // namespace

TEST (InputBounds, LayoutsAndPicturesOpenInTimeAndMemoryInProportionToTheirSize)
{
    const LayoutCase cases[] = {
        // The parser recurses once per level: 30,000 levels overflowed its stack.
        { "30,000 levels deep", [] { return nestedLayout (30'000); }, "64 levels", 0, 256 * megabyte },
        // Painting a text costs far more than the text: 50 MB took 7.1 GB.
        { "a label of 50 MB", [] { return labelLayout (50'000'000); }, "65536 bytes", 0, 1024 * megabyte },
        { "a button of 50 MB", [] { return labelLayout (50'000'000, "button"); }, "65536 bytes", 0, 1024 * megabyte },
        // As many texts of the longest kind as an instrument file's layout can hold.
        { "700 labels of 64 KB", [] { return controlsLayout (textElement (qsp::limits::maxControlTextBytes), 700); },
          "", 700, 1024 * megabyte },
        // Every control is a component the message thread paints.
        { "100,000 knobs", [] { return controlsLayout ("<knob/>", 100'000); }, "10000 controls", 0, 512 * megabyte },
        // A 4 x 4 picture whose data inflates to 3.6 GB, broken off after that: the
        // picture is all there after its first 68 bytes.
        { "a picture inflating to 3.6 GB", [] { return pictureLayout (inflatingPng (3600)); }, "", 1, 256 * megabyte },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        childcheck::expectInChild (300, [&c] { return checkEditorOn (c); });
    }
}

namespace
{
struct Bounds : public ::testing::Test
{
    Bounds() { panel.dialogs = &dialogs; }

    void build (const std::string& layout)
    {
        dialogs.messages.clear();
        instrument.layoutXml = layout;
        panel.loadLayout();
    }

    MInstrument instrument;
    guitest::RecordingDialogs dialogs;
    CPlayerGUI panel { &instrument, nullptr };
};
} // namespace

TEST_F (Bounds, EachLimitTakesWhatReachesItAndRefusesOneMore)
{
    struct Limit
    {
        const char* name;
        std::string within, beyond;
        int controlsWithin;
    };
    const Limit limits[] = {
        { "depth", nestedLayout (qsp::limits::maxLayoutDepth) + "", nestedLayout (qsp::limits::maxLayoutDepth + 1), 0 },
        { "controls", controlsLayout ("<label/>", qsp::limits::maxLayoutControls),
          controlsLayout ("<label/>", qsp::limits::maxLayoutControls + 1), qsp::limits::maxLayoutControls },
        { "label text", labelLayout (qsp::limits::maxControlTextBytes), labelLayout (qsp::limits::maxControlTextBytes + 1), 1 },
        { "caption", labelLayout (qsp::limits::maxControlTextBytes, "button"),
          labelLayout (qsp::limits::maxControlTextBytes + 1, "button"), 1 },
    };
    for (const auto& limit : limits)
    {
        SCOPED_TRACE (limit.name);
        build (limit.within);
        EXPECT_TRUE (dialogs.messages.empty());
        EXPECT_EQ (panel.controls.size(), limit.controlsWithin);

        build (limit.beyond);
        ASSERT_EQ (dialogs.messages.size(), 1u);
        EXPECT_EQ (dialogs.messages[0].first, "Layout XML Format Error");
        EXPECT_TRUE (panel.controls.isEmpty());
    }

    // Elements the panel skips are no controls, and the depth counts elements only.
    build (controlsLayout ("<unknown/>", qsp::limits::maxLayoutControls + 1));
    EXPECT_TRUE (dialogs.messages.empty());
    build ("<?xml version=\"1.0\"?><!-- <a><b><c> --><player a=\"<<<\"><![CDATA[<x><y>]]>" + nestedLayout (3)
           + repeated ("<label/>", 200) + "</player>");
    EXPECT_TRUE (dialogs.messages.empty()) << dialogs.messages[0].second;
}

namespace
{
/** An instrument of `groups` groups whose samples all share one embedded record. */
qse::InstrumentEntry sharedRecordInstrument (int groups)
{
    auto instrument = qsptest::smallInstrument (true);
    instrument.name = "Many groups";
    for (int i = 0; i < groups; ++i)
    {
        auto group = qse::newGroup ("G" + std::to_string (i));
        group.samples.push_back (qsptest::recordSample ("shared", 64));
        instrument.groups.push_back (std::move (group));
    }
    return instrument;
}
} // namespace

TEST (InputBounds, AGroupCostsAFewKilobytesBeyondItsSamples)
{
    // 20,000 groups sharing one record (a 24 MB file) took 6.5 GB.
    constexpr int groups = 20'000;
    // About 2 KB in a release build; a sanitizer's guard bytes and its quarantine of
    // freed memory add several times that.
    constexpr std::int64_t bytesPerGroup = 32 * 1024;
    childcheck::expectInChild (300, [] {
        childcheck::limitAddressSpaceGrowth (4096 * megabyte);
        qsptest::TempFolder folder;
        const auto path = qsptest::writeQse (folder.pathOf ("many.qse"), sharedRecordInstrument (groups));
        const auto start = childcheck::peakResidentBytes();

        CQSP plugin;
        qsptest::FakeDialogs dialogs;
        plugin.dialogs = &dialogs;
        plugin.loadInstrument (-1, juce::String::fromUTF8 (path.c_str()), {}, false);
        if (! qsptest::waitForLoads (plugin) || plugin.instrument.groupCount() != groups)
            return std::string ("the instrument did not load: ") + std::to_string (plugin.instrument.groupCount());

        const auto perGroup = (childcheck::peakResidentBytes() - start) / groups;
        if (perGroup > bytesPerGroup)
            return "a group took " + std::to_string (perGroup) + " bytes";
        return std::string();
    });
}
