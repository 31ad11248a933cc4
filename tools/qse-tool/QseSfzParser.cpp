/*
 * Turns the text of an SFZ file into a flat list of regions, each with the opcodes that apply to
 * it. It works in two passes: Reader blanks out comments, follows includes and replaces defined
 * names, leaving one list of lines that remember their file and number. parseSfz then walks that
 * list, keeping a map of opcodes for the enclosing headers and merging them into a region when the
 * next header or the end of the text closes it. Text it cannot use goes to the report and parsing
 * goes on; a file that cannot be read ends it with an error.
 */
#include "QseSfzParser.h"

#include "QseImport.h"
#include "platform/QspLimits.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace qse
{
namespace
{

// control to group double as indexes into the four maps of parseSfz, so they must stay first.
// region and ignored lie past the end of that array and must be sorted out before indexing.
enum Level
{
    control,
    global,
    master,
    group,
    region,
    ignored
};

struct Line
{
    std::string text, where;
};

// The cast matters because std::isalnum is undefined for negative values, which bytes of UTF-8
// text can be where char is signed. '$' counts so that a name holding an undefined variable is
// still read as one opcode.
bool isNameChar (char c)
{
    return std::isalnum ((unsigned char) c) || c == '_' || c == '$';
}

class Reader
{
public:
    // Includes at any depth are looked up from the folder of the top file, not from that of the
    // including file.
    Reader (const juce::File& top, ImportReport& r) : topFolder (top.getParentDirectory()), report (r) {}

    // Appends the file's lines to the shared list and calls itself through directive for includes,
    // so included lines land exactly where the #include stood.
    bool load (const juce::File& file, int depth, std::string& error)
    {
        const auto name = file.getFileName().toStdString();
        if (! file.existsAsFile() || file.getSize() > qsp::limits::maxSfzBytes)
            return (error = "cannot read \"" + file.getFullPathName().toStdString() + "\""), false;
        if (! active.insert (file.getFullPathName().toStdString()).second)
            return true; // an include of itself: skipped
        std::string raw;
        if (! readSourceText (file.getFullPathName().toStdString(), (std::size_t) qsp::limits::maxSfzBytes, raw))
            return (error = "cannot read \"" + file.getFullPathName().toStdString() + "\""), false;
        auto text = utf8FromLegacyText (raw);
        if (text != raw)
            report.dropped (name, "not UTF-8 text: read as Latin-1");

        // Block comments go, keeping the line breaks they held.
        for (std::size_t open = text.find ("/*"); open != std::string::npos; open = text.find ("/*", open))
        {
            const auto close = text.find ("*/", open + 2);
            const auto end = close == std::string::npos ? text.size() : close + 2;
            for (auto i = open; i < end; ++i)
                if (text[i] != '\n')
                    text[i] = ' ';
            open = end;
        }

        int number = 0;
        std::size_t start = 0;
        while (start <= text.size())
        {
            auto end = text.find ('\n', start);
            if (end == std::string::npos)
                end = text.size();
            auto line = text.substr (start, end - start);
            start = end + 1;
            ++number;
            // Later steps know the blank as the only separator, so tabs and the carriage returns
            // of CRLF files become blanks here.
            std::replace (line.begin(), line.end(), '\r', ' ');
            std::replace (line.begin(), line.end(), '\t', ' ');
            if (const auto comment = line.find ("//"); comment != std::string::npos)
                line.resize (comment);
            const auto where = name + ":" + std::to_string (number);
            if (! directive (line, where, depth, error))
                return false;
            if (end == text.size())
                break;
        }
        // Taken off again so that the same file may be included a second time later on; only files
        // still being read are refused.
        active.erase (file.getFullPathName().toStdString());
        return true;
    }

    std::vector<Line> lines;

private:
    std::string expand (std::string text) const
    {
        // Longer names go first, so with $KEY and $KEYS defined, "$KEYS" is not read as $KEY
        // followed by an S. The search resumes behind the inserted value, or a value containing
        // its own name would be replaced forever.
        for (const auto& [name, value] : definesLongestFirst())
            for (auto at = text.find (name); at != std::string::npos; at = text.find (name, at + value.size()))
                text.replace (at, name.size(), value);
        return text;
    }

    std::vector<std::pair<std::string, std::string>> definesLongestFirst() const
    {
        std::vector<std::pair<std::string, std::string>> sorted (defines.begin(), defines.end());
        std::sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.first.size() > b.first.size(); });
        return sorted;
    }

    // Handles one line: a define is stored, an include is loaded, and other text is expanded and
    // kept. Defines are shared by all files and act on lines read after them. False comes only
    // from an include that failed to load.
    bool directive (const std::string& raw, const std::string& where, int depth, std::string& error)
    {
        const auto first = raw.find_first_not_of (' ');
        if (first == std::string::npos)
            return true;
        if (raw.compare (first, 7, "#define") == 0)
        {
            // Only the first word after the name is the value. Without one the value is empty, and
            // the name vanishes from later lines.
            std::istringstream words (raw.substr (first + 7));
            std::string name, value;
            words >> name >> value;
            if (name.size() < 2 || name[0] != '$')
                report.dropped (where, "#define without a $name");
            else
                defines[name] = value;
            return true;
        }
        if (raw.compare (first, 8, "#include") == 0)
        {
            const auto open = raw.find ('"', first);
            const auto close = open == std::string::npos ? open : raw.find ('"', open + 1);
            if (close == std::string::npos)
                return report.dropped (where, "#include without a quoted file name"), true;
            auto name = raw.substr (open + 1, close - open - 1);
            std::replace (name.begin(), name.end(), '\\', '/');
            const auto included = topFolder.getChildFile (juce::String::fromUTF8 (name.c_str()));
            // The top file has depth 0. A missing or too deeply nested include is reported and
            // skipped, while one that exists but is too large or unreadable fails the whole import
            // in load.
            if (depth >= qsp::limits::maxSfzIncludeDepth || ! included.existsAsFile())
                return report.dropped (where, "#include \"" + name + "\" cannot be read"), true;
            return load (included, depth + 1, error);
        }
        lines.push_back ({ expand (raw), where });
        return true;
    }

    juce::File topFolder;
    ImportReport& report;
    std::map<std::string, std::string> defines;
    std::set<std::string> active;
};

/** Where a value ends: before blank + name + "=", before "<", at the end of the line. */
std::size_t valueEnd (const std::string& line, std::size_t from)
{
    for (std::size_t i = from; i < line.size(); ++i)
    {
        if (line[i] == '<')
            return i;
        if (line[i] == ' ')
        {
            // In "sample=Grand Piano.wav key=60" the word after the first blank stops at the dot,
            // not at "=", so the value goes on. After the second blank "key=" follows, and the
            // value ends there.
            std::size_t j = i;
            while (j < line.size() && line[j] == ' ')
                ++j;
            std::size_t k = j;
            while (k < line.size() && isNameChar (line[k]))
                ++k;
            if (k > j && k < line.size() && line[k] == '=')
                return i;
            i = j - 1; // the run of blanks is looked at once
        }
    }
    return line.size();
}

// The match is exact and case-sensitive. Any other header makes its opcodes skipped until a known
// header comes.
Level levelOf (const std::string& header)
{
    if (header == "control") return control;
    if (header == "global") return global;
    if (header == "master") return master;
    if (header == "group") return group;
    if (header == "region") return region;
    return ignored;
}
} // namespace

bool parseSfz (const std::string& path, SfzFile& sfz, ImportReport& report, std::string& error)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    Reader reader (file, report);
    if (! reader.load (file, 0, error))
        return false;

    std::map<std::string, SfzValue> levels[4];
    SfzRegion current;
    Level level = ignored;
    bool inRegion = false;
    int ordinal = 0;
    std::string defaultPath;

    // Later merges overwrite earlier ones: with volume=-6 in the global header and volume=-3 in
    // the group, a region without its own volume gets -3. The maps are copied, not moved, since
    // following regions inherit from them too.
    const auto finishRegion = [&]
    {
        if (! inRegion)
            return;
        auto merged = levels[global];
        for (const auto& [k, v] : levels[master]) merged[k] = v;
        for (const auto& [k, v] : levels[group]) merged[k] = v;
        for (const auto& [k, v] : current.opcodes) merged[k] = v;
        current.opcodes = std::move (merged);
        current.defaultPath = defaultPath;
        current.groupOrdinal = ordinal;
        sfz.regions.push_back (std::move (current));
        current = {};
        inRegion = false;
    };

    for (const auto& line : reader.lines)
    {
        std::size_t i = 0;
        const auto& text = line.text;
        while (i < text.size())
        {
            if (text[i] == ' ')
            {
                ++i;
                continue;
            }
            if (text[i] == '<')
            {
                const auto close = text.find ('>', i);
                if (close == std::string::npos)
                {
                    report.dropped (line.where, "a header without its closing \">\"");
                    break;
                }
                const auto header = text.substr (i + 1, close - i - 1);
                i = close + 1;
                // Must run before the switch, which clears maps and the default path that the
                // region just ended still needs.
                finishRegion();
                level = levelOf (header);
                switch (level)
                {
                    case control: levels[control].clear(); defaultPath.clear(); break;
                    // A header resets its own level and those nested below it, so a new global
                    // header also forgets master and group opcodes. Two regions under a first
                    // group and one under a second get ordinals 1, 1 and 2.
                    case global: levels[global].clear(); levels[master].clear(); levels[group].clear(); ++ordinal; break;
                    case master: levels[master].clear(); levels[group].clear(); ++ordinal; break;
                    case group: levels[group].clear(); ++ordinal; break;
                    case region: inRegion = true; current.where = line.where; break;
                    case ignored: report.dropped (line.where, "header <" + header + "> and its opcodes"); break;
                }
                continue;
            }
            std::size_t nameEnd = i;
            while (nameEnd < text.size() && isNameChar (text[nameEnd]))
                ++nameEnd;
            // Text that is not name=value is dropped up to the next blank, and reading resumes
            // there.
            if (nameEnd == i || nameEnd >= text.size() || text[nameEnd] != '=')
            {
                const auto skip = text.find (' ', i);
                report.dropped (line.where, "unreadable text \"" + text.substr (i, skip == std::string::npos ? skip : skip - i) + "\"");
                if (skip == std::string::npos)
                    break;
                i = skip;
                continue;
            }
            const auto name = text.substr (i, nameEnd - i);
            const auto end = valueEnd (text, nameEnd + 1);
            auto value = text.substr (nameEnd + 1, end - nameEnd - 1);
            // Blanks can remain before "<" or at the end of the line, where valueEnd does not stop
            // at the blank.
            while (! value.empty() && value.back() == ' ')
                value.pop_back();
            i = end;

            SfzValue entry { value, line.where };
            // default_path is held apart because each region takes the path in force when it
            // closes; other control opcodes gather in one map for the whole file.
            if (level == control)
            {
                if (name == "default_path")
                {
                    defaultPath = value;
                    std::replace (defaultPath.begin(), defaultPath.end(), '\\', '/');
                }
                else
                    sfz.control[name] = entry;
            }
            else if (level == region)
                current.opcodes[name] = entry;
            else if (level != ignored)
                levels[level][name] = entry;
        }
    }
    // The last region has no header after it to close it.
    finishRegion();
    return true;
}
} // namespace qse
