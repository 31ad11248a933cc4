// qse-tool: makes instrument files from a JSON description, shows what an
// instrument file holds and lists the fields a description can set.
#include "QseAudio.h"
#include "QseDescription.h"
#include "QseFieldGuide.h"
#include "QseImport.h"
#include "QseSummary.h"
#include "QseWriter.h"
#include "engine/MInstrument.h"

#include "engine/MInstrumentFileFormat.h"
#include "platform/QspPlatform.h"
#include "platform/QspRegularFiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

namespace
{
// Returns 2 where failure returns 1, so a script can tell wrong arguments from a job that failed.
// Both print to stderr, which keeps stdout for results.
int usage()
{
    std::cerr << "usage: qse-tool create <description.json> <out.qse> [--channels L,R]\n"
                 "       qse-tool info <file.qse> [--json]\n"
                 "       qse-tool fields\n"
                 "       qse-tool import <source> <out.qse> [--preset N|BANK:N|NAME] [--embed] [--json] [--channels L,R]\n"
                 "         source: an .sfz or .sf2 file, a Hydrogen drumkit.xml or its folder, or a folder of samples\n";
    return 2;
}

int failure (const std::string& why)
{
    std::cerr << "qse-tool: " << why << "\n";
    return 1;
}

// Parses, checks and writes in that order, stopping at the first stage that reports an error, so
// the instrument file is written only from a description that passed checkPlayable.
int create (const std::string& descriptionPath, const std::string& outputPath, const std::optional<qse::ChannelPair>& channels)
{
    std::ifstream in (std::filesystem::u8path (descriptionPath), std::ios::binary);
    if (! in)
        return failure ("cannot read " + descriptionPath);
    std::stringstream json;
    json << in.rdbuf();

    const auto folder = std::filesystem::u8path (descriptionPath).parent_path().u8string();
    std::error_code ignored; // a folder that cannot be made shows when the file is written
    std::filesystem::create_directories (std::filesystem::u8path (outputPath).parent_path(), ignored);
    qse::InstrumentEntry instrument;
    std::string error;
    // The folder is rebuilt from iterators because u8string returns std::string in C++17 but
    // std::u8string from C++20 on; this form compiles with both.
    if (! qse::parseDescription (json.str(), std::string (folder.begin(), folder.end()), outputPath, instrument, error, channels))
        return failure (error);
    // An empty result means no problem, so error is assigned first and then tested.
    if (error = qse::checkPlayable (instrument); ! error.empty())
        return failure (error);
    if (! qse::writeInstrument (instrument, outputPath, error))
        return failure (error);
    return 0;
}

/** True when the file begins as an instrument file does. */
bool looksLikeInstrument (const std::string& path)
{
    std::FILE* file = qsp::openRegularFile (path);
    if (file == nullptr)
        return false;
    char magic[sizeof (MInstrumentFileFormat::magic)] = {};
    // A file shorter than the magic fails the read and counts as no instrument. The comparison is
    // by bytes, so the magic needs no terminating zero.
    const bool read = std::fread (magic, 1, sizeof (magic), file) == sizeof (magic);
    std::fclose (file);
    return read && std::memcmp (magic, MInstrumentFileFormat::magic, sizeof (magic)) == 0;
}

// Expects the command, source and output in args[0] to args[2], which main ensures by requiring
// three arguments; options start at index 3 and may come in any order.
int import (const std::vector<std::string>& args)
{
    qse::ImportOptions options;
    bool json = false;
    for (std::size_t i = 3; i < args.size(); ++i)
    {
        // An option with a value is matched only when another argument follows, so a trailing
        // "--preset" ends in the usage text. The ++i consumes the value, which keeps it from being
        // read as an option.
        if (args[i] == "--embed")
            options.embed = true;
        else if (args[i] == "--json")
            json = true;
        else if (args[i] == "--preset" && i + 1 < args.size())
            options.preset = args[++i];
        else if (args[i] == "--channels" && i + 1 < args.size())
        {
            if (options.channels = qse::parseChannelPair (args[++i]); ! options.channels)
                return failure ("--channels takes two channel numbers from 1, such as 1,2");
        }
        else
            return usage();
    }
    std::error_code ignored; // a folder that cannot be made shows when the file is written
    std::filesystem::create_directories (std::filesystem::u8path (args[2]).parent_path(), ignored);
    qse::ImportReport report;
    std::string error;
    const bool imported = qse::importSource (args[1], args[2], options, report, error);
    // The report is printed whether or not the import succeeded; the reason for a failure goes to
    // stderr and stays out of the JSON.
    std::cout << (json ? report.json() : report.text());
    return imported ? 0 : failure (error);
}

int info (const std::string& path, bool json)
{
    // Tested first so that an unrelated file gets one plain message instead of a listing.
    if (! looksLikeInstrument (path))
        return failure ("\"" + path + "\" is not an instrument file (it does not begin with \"QSE \")");
    const auto inspection = qse::inspectInstrument (path);
    std::cout << (json ? qse::describeJson (inspection) : qse::describeText (inspection));
    // An incomplete file still has its listing printed, but the exit code is 1, even if the player
    // then manages to load it.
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
    // The program name is dropped, so args[0] is the command.
    const std::vector<std::string> args (argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "fields")
    {
        std::cout << qse::describeFields();
        return 0;
    }
    // Three arguments are the plain form and five add "--channels" with its pair; four match
    // nothing and reach the usage text.
    if ((args.size() == 3 || args.size() == 5) && args[0] == "create")
    {
        std::optional<qse::ChannelPair> channels;
        if (args.size() == 5)
        {
            if (args[3] != "--channels")
                return usage();
            if (channels = qse::parseChannelPair (args[4]); ! channels)
                return failure ("--channels takes two channel numbers from 1, such as 1,2");
        }
        return create (args[1], args[2], channels);
    }
    if (args.size() >= 3 && args[0] == "import")
        return import (args);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "info")
    {
        if (args.size() == 3 && args[2] != "--json")
            return usage();
        return info (args[1], args.size() == 3);
    }
    return usage();
}
