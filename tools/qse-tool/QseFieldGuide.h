// What every field of the three parameter blocks means to a person writing a
// description: the range the player plays, the unit, the default and the names
// of its modes. Descriptions take the names, "qse-tool fields" prints the guide,
// and the writer refuses values outside the ranges.
#pragma once

#include "engine/MParameterBlocks.h"
#include "engine/MParameterFields.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qse
{
enum class Block
{
    instrument,
    group,
    sample
};

struct FieldGuide
{
    Block block;
    std::string_view name;
    double low, high;            // the values the player plays
    std::string_view unit;       // empty for counts, flags and modes
    std::vector<std::string_view> modeNames; // value i is called modeNames[i]
    std::string_view defaultText; // set where the default is not a plain number
};

/** The guide of a field, or null for fields the guide leaves open (reserved bytes,
    colours, stored values the engine limits itself). */
const FieldGuide* guideOf (Block block, std::string_view fieldName);

/** The value a mode name stands for in that field, matched without regard to case,
    spaces or dashes ("oneShot", "One Shot"); nothing for an unknown name. */
std::optional<double> modeValue (const FieldGuide& guide, std::string_view name);

/** Every field of the three blocks, one line each: name, range, unit, default and
    the mode names. */
std::string describeFields();

/** Empty when every guided field of the block lies in its range; otherwise what is
    wrong, as "field \"x\" is 500, outside -144 to 24 dB", prefixed by where. */
std::string checkRanges (Block block, const void* params, const std::string& where);
} // namespace qse
