// qse-tool: makes instrument files from a JSON description and shows what an
// instrument file holds.
#include "QseDescription.h"
#include "QseSummary.h"
#include "QseWriter.h"
#include "engine/MInstrument.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
int usage()
{
    std::cerr << "usage: qse-tool create <description.json> <out.qse>\n"
                 "       qse-tool info <file.qse> [--json]\n";
    return 2;
}

int create (const std::string& descriptionPath, const std::string& outputPath)
{
    std::ifstream in (std::filesystem::u8path (descriptionPath), std::ios::binary);
    if (! in)
    {
        std::cerr << "qse-tool: cannot read " << descriptionPath << "\n";
        return 1;
    }
    std::stringstream json;
    json << in.rdbuf();

    const auto folder = std::filesystem::u8path (descriptionPath).parent_path().u8string();
    std::error_code ignored; // a folder that cannot be made shows when the file is written
    std::filesystem::create_directories (std::filesystem::u8path (outputPath).parent_path(), ignored);
    qse::InstrumentEntry instrument;
    std::string error;
    if (! qse::parseDescription (json.str(), std::string (folder.begin(), folder.end()), outputPath, instrument, error)
        || ! qse::writeInstrument (instrument, outputPath, error))
    {
        std::cerr << "qse-tool: " << error << "\n";
        return 1;
    }
    return 0;
}

int info (const std::string& path, bool json)
{
    const auto inspection = qse::inspectInstrument (path);
    std::cout << (json ? qse::describeJson (inspection) : qse::describeText (inspection));
    if (inspection.complete())
        return 0;

    // What the player says when it loads the file: the part, its offset, what it expected.
    MInstrument player;
    if (! player.load (path))
        std::cerr << "qse-tool: the player cannot load " << path << ": " << player.lastLoadFailure() << "\n";
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "create") == 0)
        return create (argv[2], argv[3]);
    if ((argc == 3 || argc == 4) && std::strcmp (argv[1], "info") == 0)
    {
        if (argc == 4 && std::strcmp (argv[3], "--json") != 0)
            return usage();
        return info (argv[2], argc == 4);
    }
    return usage();
}
