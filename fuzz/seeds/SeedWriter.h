// Where the seed programs put their files, and the seed families they write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qspseeds
{
using Bytes = std::vector<std::uint8_t>;

class SeedWriter
{
public:
    explicit SeedWriter (std::filesystem::path corpusFolder) : root (std::move (corpusFolder)) {}

    /** Writes one seed of a target, replacing an earlier one of the same name. */
    void write (const std::string& target, const std::string& name, const Bytes& bytes);
    bool failed() const { return failures > 0; }
    /** Where a seed of a target goes, for writers that write files themselves. */
    std::filesystem::path pathFor (const std::string& target, const std::string& name);
    /** Reports a seed that could not be made. */
    void fail (const std::string& why);

private:
    std::filesystem::path root;
    int failures = 0;
};

/** Seeds of the WAV and embedded record targets. */
void writeSoundSeeds (SeedWriter& writer);
/** Seeds of the instrument file target. */
void writeQseSeeds (SeedWriter& writer);
/** Seeds of the layout target. */
void writeLayoutSeeds (SeedWriter& writer);
/** Seeds of the state target. */
void writeStateSeeds (SeedWriter& writer);
} // namespace qspseeds
