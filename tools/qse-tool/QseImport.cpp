/*
 * Picks the importer that fits a source, checks the resulting instrument and writes it, and holds
 * the text helpers the importers share. importSource decides by file extension, by the name
 * drumkit.xml or by the source being a folder. Most sources give one instrument that passes
 * through a common ending, while an SF2 file can give several, each written to its own path. In
 * both cases embedded names are made unique before the check, and only an instrument that passes
 * the check is written.
 */
#include "QseImport.h"

#include "QseFolderImport.h"
#include "QseHydrogenImport.h"
#include "QseSf2Import.h"
#include "QseSfzImport.h"

#include "platform/QspRegularFiles.h"

#include <juce_core/juce_core.h>

#include <cctype>
#include <cstdio>
#include <memory>

namespace qse
{
// Text that is already valid UTF-8 without zero bytes comes back unchanged. Otherwise every byte
// is read as a Latin-1 character, valid sequences included, because the choice is made for the
// whole text.
std::string utf8FromLegacyText (const std::string& text)
{
    if (text.find ('\0') == std::string::npos && juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return text;
    std::string out;
    for (const char c : text)
    {
        const auto byte = (unsigned char) c;
        // A zero byte becomes a space so that it can't cut the text short later.
        if (byte == 0)
            out += ' ';
        else if (byte < 0x80)
            out += c;
        else
        {
            // Bytes from 0x80 up need two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
            out += (char) (0xC0 | (byte >> 6));
            out += (char) (0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// Gives nothing for text that is no key, but doesn't limit the result to 0 to 127; callers that
// need that range must check it, as the folder import does.
std::optional<int> keyOfText (const std::string& raw)
{
    const auto text = juce::String::fromUTF8 (raw.data(), (int) raw.size()).trim().toLowerCase().toStdString();
    if (text.empty())
        return std::nullopt;
    if (text.find_first_not_of ("-0123456789") == std::string::npos)
    {
        if (text.size() > 4)
            return std::nullopt;
        return std::stoi (text);
    }
    static const int letters[] = { 9, 11, 0, 2, 4, 5, 7 }; // a b c d e f g
    if (text[0] < 'a' || text[0] > 'g')
        return std::nullopt;
    // Semitones above C, so "a" starts at 9 although it is the first letter.
    int key = letters[text[0] - 'a'];
    std::size_t at = 1;
    if (at < text.size() && text[at] == '#')
        ++key, ++at;
    else if (at < text.size() && text[at] == 'b' && at + 1 < text.size())
        --key, ++at;
    const auto octave = text.substr (at);
    if (octave.empty() || octave.size() > 3 || octave.find_first_not_of ("-0123456789") != std::string::npos
        || octave.find ('-', 1) != std::string::npos || octave == "-")
        return std::nullopt;
    // Octave -1 starts at key 0, so "c4" is 0 + 12 * 5 = 60 and "g9" is 127. An accidental may
    // cross the octave: "cb4" is 59.
    return key + 12 * (std::stoi (octave) + 1);
}

bool importSource (const std::string& source, const std::string& outputPath, const ImportOptions& options,
                   ImportReport& report, std::string& error)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (source.c_str()));
    InstrumentEntry instrument;
    if (file.existsAsFile() && file.hasFileExtension ("sf2"))
    {
        std::vector<std::pair<std::string, InstrumentEntry>> instruments;
        if (! importSf2 (source, outputPath, options, options.preset, instruments, report, error))
            return false;
        // Instruments are written one after another, so when one fails, those before it are
        // already on disk.
        for (auto& [path, entry] : instruments)
        {
            makeEmbeddedNamesUnique (entry);
            if (error = checkPlayable (entry); ! error.empty() || ! writeInstrument (entry, path, error))
                return false;
            report.carried ("wrote " + path);
        }
        return true;
    }
    if (file.existsAsFile() && file.hasFileExtension ("sfz"))
    {
        if (! importSfz (source, outputPath, options, instrument, report, error))
            return false;
    }
    else if (file.existsAsFile() && file.getFileName() == "drumkit.xml")
    {
        if (! importHydrogenKit (source, outputPath, options, instrument, report, error))
            return false;
    }
    else if (file.isDirectory() && file.getChildFile ("drumkit.xml").existsAsFile())
    {
        if (! importHydrogenKit (file.getChildFile ("drumkit.xml").getFullPathName().toStdString(), outputPath, options,
                                 instrument, report, error))
            return false;
    }
    else if (file.isDirectory())
    {
        if (! importFolder (source, outputPath, options, instrument, report, error))
            return false;
    }
    else if (! file.exists())
        return (error = "cannot find \"" + source + "\""), false;
    else
        return (error = "\"" + source + "\" is not an .sfz or .sf2 file, a drumkit.xml or a folder"), false;

    makeEmbeddedNamesUnique (instrument);
    // checkPlayable's answer goes into error itself, so an empty answer also clears any earlier
    // text.
    if (error = checkPlayable (instrument); ! error.empty())
        return false;
    return writeInstrument (instrument, outputPath, error);
}
// Too long a file is refused, not cut off. On false, text may hold the part read so far and must
// not be used.
bool readSourceText (const std::string& utf8Path, std::size_t maxBytes, std::string& text)
{
    // The pointer closes the file on every way out, and doesn't call fclose when opening failed.
    const std::unique_ptr<std::FILE, int (*) (std::FILE*)> file (qsp::openRegularFile (utf8Path), &std::fclose);
    if (file == nullptr)
        return false;
    text.clear();
    char chunk[65536];
    for (std::size_t got; (got = std::fread (chunk, 1, sizeof (chunk), file.get())) > 0;)
    {
        // Checked before appending, so text never grows past maxBytes; a file of exactly that size
        // is accepted.
        if (text.size() + got > maxBytes)
            return false;
        text.append (chunk, got);
    }
    // fread returns 0 both at the end and on an error, and only this tells them apart.
    return std::ferror (file.get()) == 0;
}
} // namespace qse
