// What an import carried over and, one entry each, what it could not: printed as
// lines for people or as JSON data.
#pragma once

#include <string>
#include <vector>

namespace qse
{
struct ImportReport
{
    struct Entry
    {
        std::string where; // "piano.sfz:12", "preset 3 zone 2", "instrument \"Kick\""
        std::string what;
    };

    std::vector<std::string> mapped;
    std::vector<Entry> notCarried;

    void carried (std::string line) { mapped.push_back (std::move (line)); }
    void dropped (std::string where, std::string what) { notCarried.push_back ({ std::move (where), std::move (what) }); }

    std::string text() const;
    std::string json() const;
};
} // namespace qse
