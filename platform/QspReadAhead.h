// Telling the system which parts of a file will be read soon, so that it starts
// reading them from the disk in the background: many such hints put many reads in
// flight at once, where reading the files one after the other waits for each.
#pragma once

#include <cstdint>
#include <string>

namespace qsp
{
/** Asks for length bytes of the regular file at the UTF-8 path, from offset, to be
    read ahead. Only a hint: it never blocks on the kind of file and nothing
    happens where the system offers no such hint. */
void adviseWillRead (const std::string& utf8Path, std::int64_t offset, std::int64_t length);
} // namespace qsp
