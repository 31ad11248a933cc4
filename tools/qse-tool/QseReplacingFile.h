// A file written beside its destination and renamed over it only once every
// byte is written, so a failed run never leaves a damaged file where a good one was.
#pragma once

#include <cstdio>
#include <string>

namespace qse
{
class ReplacingFile
{
public:
    /** Creates the temporary file in the destination's folder; null stream on failure. */
    explicit ReplacingFile (std::string destinationPath);
    /** Removes the temporary file unless it was committed. */
    ~ReplacingFile();

    ReplacingFile (const ReplacingFile&) = delete;
    ReplacingFile& operator= (const ReplacingFile&) = delete;

    std::FILE* stream() const { return file; }

    /** Flushes and closes the temporary file and renames it to the destination;
        false with a reason when any write failed or the rename did not happen. */
    bool commit (std::string& error);

private:
    std::string destination, temporary;
    std::FILE* file = nullptr;
    bool committed = false;
};
} // namespace qse
