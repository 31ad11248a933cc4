/*
 * Renders the two lists of an import report either as plain lines or as a JSON object with the
 * arrays "mapped" and "notCarried". Both forms keep the order in which the entries were added.
 */
#include "QseImportReport.h"

#include <juce_core/juce_core.h>

namespace qse
{
std::string ImportReport::text() const
{
    std::string out;
    for (const auto& line : mapped)
        out += line + "\n";
    for (const auto& entry : notCarried)
        out += "not carried over: " + entry.where + ": " + entry.what + "\n";
    return out;
}

std::string ImportReport::json() const
{
    auto root = std::make_unique<juce::DynamicObject>();
    juce::Array<juce::var> lines, dropped;
    for (const auto& line : mapped)
        lines.add (juce::String::fromUTF8 (line.c_str()));
    for (const auto& entry : notCarried)
    {
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty ("where", juce::String::fromUTF8 (entry.where.c_str()));
        item->setProperty ("what", juce::String::fromUTF8 (entry.what.c_str()));
        // The var takes over the released object and counts its references, so nothing here
        // deletes it.
        dropped.add (juce::var (item.release()));
    }
    root->setProperty ("mapped", lines);
    root->setProperty ("notCarried", dropped);
    return juce::JSON::toString (juce::var (root.release())).toStdString() + "\n";
}
} // namespace qse
