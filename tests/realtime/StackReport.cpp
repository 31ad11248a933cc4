/*
 * Groups recorded call stacks by origin and prints each distinct one once with its count. The
 * constructor has describe name the frames, originOf judge them, and a map keyed by origin and
 * full stack text merge equal ones; the origin totals and the text are then read off the map.
 * copyDemoInstrument stands apart and only prepares files.
 */
#include "StackReport.h"

#include <filesystem>
#include <map>
#include <regex>

namespace qsprt
{
namespace
{
// The order matters: it indexes origins below and, as the first part of the map key, prints ours
// first.
enum class Origin
{
    ours,
    wrapper,
    host
};

Origin originOf (const CallStack& stack, const std::vector<std::string>& frames, const std::string& pluginModule)
{
    static const std::regex ourCode ("(^|  )(non-virtual thunk to )?(CQSP|CEditorLink|CMeterLevels|MInstrument|MVoice|"
                                     "MDSVoice|MEffectRack|MGroup|MSample|MLFO|MEngineThreads|qsp::)");
    bool inPlugin = false;
    // With inlining a frame may name several functions; ours anywhere counts.
    for (const auto& frame : frames)
    {
        if (std::regex_search (frame, ourCode))
            return Origin::ours;
        // The brackets make the name match whole: [a.so] is not found in [liba.so].
        inPlugin = inPlugin || frame.find ("[" + pluginModule + "]") != std::string::npos;
    }
    return inPlugin ? Origin::wrapper : Origin::host;
}
} // namespace

StackReport::StackReport (const std::vector<CallStack>& stacks, const std::string& pluginModule)
{
    static const char* const kinds[] = { "heap call", "free", "lock" };
    static const char* const origins[] = { "OURS ", "WRAPPER ", "HOST " };
    std::map<std::pair<Origin, std::string>, int> distinct;
    for (const auto& stack : stacks)
    {
        const auto frames = describe (stack);
        std::string key = kinds[(int) stack.kind];
        for (const auto& frame : frames)
            key += "\n      " + frame;
        ++distinct[{ originOf (stack, frames, pluginModule), key }];
    }
    for (const auto& [where, count] : distinct)
    {
        const auto origin = where.first;
        (origin == Origin::ours ? ours : origin == Origin::wrapper ? wrapper : host) += count;
        text += origins[(int) origin] + std::to_string (count) + " x " + where.second + "\n";
    }
}

void copyDemoInstrument (const std::string& intoFolder)
{
    const std::filesystem::path demo (QSP_DEMO_INSTRUMENT);
    const auto into = std::filesystem::u8path (intoFolder);
    std::filesystem::copy_file (demo, into / demo.filename());
    // The samples folder sits beside the instrument: demo.x goes with demo-samples.
    const auto samples = demo.parent_path() / (demo.stem().string() + "-samples");
    std::filesystem::copy (samples, into / samples.filename(), std::filesystem::copy_options::recursive);
}
} // namespace qsprt
