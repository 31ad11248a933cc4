// What the host's parameters show after a restore and after an instrument load,
// through our raw-number VST 2.4 host: the values the engine plays, set without a
// gesture or an automation message, followed by a display update.
#include "HostParameterTable.h"
#include "HostedLibrary.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
namespace plug = vst2abi::plug;
namespace hostop = vst2abi::host;
using qsptest::hostParameters;

// Each test runs on a fresh fixture with its own library of two instruments, and the helpers are
// static because the plug-in under test is always passed in. Waiting is done by rendering, since
// instruments load while the host keeps processing.
class Vst2RestoredParameters : public ::testing::Test
{
protected:
    // Alpha comes first, so it is program 0 and the one a new plug-in loads; Beta is program 1 and
    // has two groups, which the tests use to reach parameters Alpha has no group for.
    void SetUp() override
    {
        library.addInstrument ("alpha.qse", "Alpha", 0.5f);
        library.addInstrument ("beta.qse", "Beta", 0.125f, 2);
    }

    static std::unique_ptr<Vst2Host> open()
    {
        // The load check is an EXPECT because gtest's ASSERT macros need a function returning
        // void, so start still runs after a failed check.
        auto plugin = std::make_unique<Vst2Host> (QSP_VST2_PLUGIN_PATH);
        EXPECT_TRUE (plugin->isLoaded()) << plugin->error();
        plugin->start (44100.0f, 512);
        return plugin;
    }

    /** Renders, a bounded while, until the condition holds. */
    template <typename Condition>
    static bool renderUntil (Vst2Host& plugin, Condition condition)
    {
        // The bound is 500 blocks with a 10 ms sleep after each failed check, so a condition that
        // never holds costs at least five seconds before false comes back.
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            plugin.process ({}, 512);
            if (condition())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    /** Waits for the instrument file to be the one loaded. */
    static bool loads (Vst2Host& plugin, const std::string& fileName)
    {
        return renderUntil (plugin, [&]
        {
            const auto chunk = plugin.getChunk();
            // The chunk starts with the instrument's path, ended by a zero byte. Only the tail is
            // compared, because the folder differs between runs, and the size test keeps the
            // subtraction from wrapping on a short or empty path.
            const std::string path (chunk.begin(), std::find (chunk.begin(), chunk.end(), 0));
            return path.size() > fileName.size() && path.compare (path.size() - fileName.size(), fileName.size(), fileName) == 0;
        });
    }

    // A display update already in the call log counts too, so forget the calls before the action
    // whose update is wanted.
    static bool updatesDisplay (Vst2Host& plugin)
    {
        return renderUntil (plugin, [&] { return received (plugin, hostop::updateDisplay); });
    }

    static bool received (const Vst2Host& plugin, int32_t opcode)
    {
        for (const auto& call : plugin.calls())
            if (call.opcode == opcode)
                return true;
        return false;
    }

    static void expectShown (Vst2Host& plugin, const std::vector<float>& expected, const char* when)
    {
        // The 93 parameters are 23 followed by seven for each of ten groups: 23 + 10 x 7. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ (plugin.get()->numParams, 93);
        for (int index = 0; index < 93; ++index)
            EXPECT_NEAR (plugin.get()->getParameter (plugin.get(), index), expected[(size_t) index], 1.0e-5f)
                << hostParameters()[(size_t) index].name << " " << when;
    }

    // Looks through the whole log, so calls from earlier steps must have been forgotten first.
    static void expectNoAutomation (const Vst2Host& plugin)
    {
        for (const auto& call : plugin.calls())
        {
            EXPECT_NE (call.opcode, hostop::automate) << "parameter " << call.index;
            EXPECT_NE (call.opcode, hostop::beginEdit) << "parameter " << call.index;
            EXPECT_NE (call.opcode, hostop::endEdit) << "parameter " << call.index;
        }
    }

    qsptest::HostedLibrary library;
};

// A switch is stored as a 32-bit integer 0 or 1, any other field as a float. The bytes are copied
// because the offset follows a path of arbitrary length and need not be aligned; four bytes must
// fit at it.
void writeField (std::vector<uint8_t>& blob, size_t at, float value, bool isSwitch)
{
    if (isSwitch)
    {
        const int32_t on = value != 0.0f ? 1 : 0;
        std::memcpy (blob.data() + at, &on, sizeof (on));
        return;
    }
    std::memcpy (blob.data() + at, &value, sizeof (value));
}
} // namespace

TEST_F (Vst2RestoredParameters, ShowTheRestoredValuesClampedToTheirRangesBeforeTheRestoreReturnsAndAfterItsLoad)
{
    std::vector<uint8_t> blob;
    {
        auto source = open();
        source->dispatch (plug::setProgram, 0, 1);
        ASSERT_TRUE (loads (*source, "beta.qse")) << "two groups";
        blob = source->getChunk();
    }

    // Every field a parameter shows gets a value of its own, a few of them beyond
    // their parameter's range (a state may hold any value).
    const qsptest::StateLayout layout { (size_t) (std::find (blob.begin(), blob.end(), 0) - blob.begin()) + 1 };
    int index = 0;
    for (const auto& parameter : hostParameters())
    {
        // Counted before the skip, so a parameter's value depends on its place in the table,
        // starting from 1.
        ++index;
        // Groups count from 0 here, and Beta's state has just two of them.
        if (parameter.group >= 2)
            continue;
        // Index 1 gives 37/89, index 2 gives 74/89, and index 3 gives 111 % 89 = 22, so 22/89. As
        // 37 and 89 share no factor, indexes 1 to 88 all differ, and a mixed-up pair of fields
        // shows.
        const float fraction = (float) ((index * 37) % 89) / 89.0f;
        writeField (blob, layout.fieldAt (parameter),
                    parameter.isSwitch ? (float) (index % 2) : parameter.min + (parameter.max - parameter.min) * fraction,
                    parameter.isSwitch);
    }
    const struct
    {
        int index;
        float value;
    } outOfRange[] = { { 0, -70.0f }, { 11, 9.5f }, { 23, 10.0f }, { 23 + 7 + 2, -15.0f } };
    // Written after the loop so that these values replace the in-range ones. Parameter 0 bottoms
    // out at -60 dB, for example, so its -70 should show as 0.
    for (const auto& field : outOfRange)
        writeField (blob, layout.fieldAt (hostParameters()[(size_t) field.index]), field.value, false);
    const auto expected = qsptest::expectedAfterRestore (blob);

    auto restored = open();
    ASSERT_TRUE (loads (*restored, "alpha.qse")) << "the first instrument of the library";
    // Alpha's own load is over by now, so an update found later belongs to the restore.
    restored->forgetCalls();
    restored->setChunk (blob);
    expectShown (*restored, expected, "as the restore returns");

    ASSERT_TRUE (renderUntil (*restored, [&] { return restored->dispatch (plug::getProgram) == 1; })) << "Beta loaded";
    EXPECT_TRUE (updatesDisplay (*restored));
    expectShown (*restored, expected, "after the restore's load");
    expectNoAutomation (*restored);
}

TEST_F (Vst2RestoredParameters, ShowTheLoadedInstrumentsValuesAfterAProgramChange)
{
    auto plugin = open();
    ASSERT_TRUE (loads (*plugin, "alpha.qse"));
    auto* effect = plugin->get();
    effect->setParameter (effect, 0, 0.0f);  // Gain -60 dB
    // Index 30 is 23 + 7, the first parameter of the second group. Its value must give way to
    // Beta's when that loads.
    effect->setParameter (effect, 30, 1.0f); // Group 2 Gain +6 dB: Alpha has one group
    effect->setParameter (effect, 92, 0.0f); // Group 10 Release

    plugin->forgetCalls();
    plugin->dispatch (plug::setProgram, 0, 1);
    ASSERT_TRUE (loads (*plugin, "beta.qse"));
    EXPECT_TRUE (updatesDisplay (*plugin));
    // The expected values come from the state the plug-in saves after the load, so leftovers of
    // the three settings above would show as differences.
    expectShown (*plugin, qsptest::expectedAfterRestore (plugin->getChunk()), "after Beta loaded");
    expectNoAutomation (*plugin);
}
