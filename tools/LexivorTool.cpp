// lexivor-tool: looks texts up through the program's localizer, lists and writes Lexivor dictionaries.
#include "app/lexivor/Localizer.h"

#include "toolkit/qelcore/utility/Strings.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// statusUnreadable covers more than unreadable dictionaries: write also returns it when the chosen
// form cannot hold an entry or the output cannot be written.
enum Status { statusOk = 0, statusUnreadable = 1, statusUsage = 2 };

int usage()
{
    std::cerr << "usage: lexivor-tool lookup [DICT...] -- TEXT...\n"
                 "       lexivor-tool info DICT...\n"
                 "       lexivor-tool write DICT... --text OUT\n"
                 "       lexivor-tool write DICT... --binary OUT [--big-endian] [--values-only] [--base N]\n";
    return statusUsage;
}

// Each UTF-16 code unit becomes four lowercase hex digits, with a space between units, so a
// character outside the basic plane shows as its two surrogates: "A" and U+1F600 give 0041 d83d
// de00. Empty input gives an empty string.
std::string unitsText(std::u16string_view units)
{
    std::string text;
    char unit[6];
    for (const char16_t c : units) {
        std::snprintf(unit, sizeof unit, text.empty() ? "%04x" : " %04x", static_cast<unsigned>(c));
        text += unit;
    }
    return text;
}

std::string hexBytes(std::string_view bytes)
{
    std::string text;
    char byte[3];
    for (const char c : bytes) {
        // The cast keeps a byte above 7f from being sign-extended where char is signed: e9 would
        // become ffffffe9, and the three-byte buffer would cut that to ff.
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(c));
        text += byte;
    }
    return text;
}

// Each file into the one dictionary, in order; false (after a message) at the first that cannot be opened.
bool loadAll(pelisca::Localizer& localizer, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (!localizer.LoadDictionary(qelcore::utility::UTF8to16(path))) {
            std::cerr << "lexivor-tool: " << path << " cannot be opened\n";
            return false;
        }
    }
    return true;
}

int lookup(const std::vector<std::string>& args)
{
    std::vector<std::string> paths;
    size_t i = 0;
    // Only the first "--" separates; a later one is looked up as a text. The separator is required
    // even with no dictionaries before it, whereas an empty list of texts is accepted and prints
    // nothing.
    for (; i < args.size() && args[i] != "--"; ++i)
        paths.push_back(args[i]);
    if (i == args.size())
        return usage();
    // Braces, because with parentheses this would declare a function instead of an object.
    pelisca::Localizer localizer{std::filesystem::path()};
    if (!loadAll(localizer, paths))
        return statusUnreadable;
    for (++i; i < args.size(); ++i)
        std::cout << unitsText(localizer.GetLocalizedString(args[i])) << '\n';
    return statusOk;
}

int info(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return usage();
    pelisca::Localizer localizer{std::filesystem::path()};
    if (!loadAll(localizer, paths))
        return statusUnreadable;
    const LexivorDictionary& dictionary = *localizer.Dictionary();
    std::cout << "valid " << dictionary.IsValid() << "\ncount " << dictionary.Count() << '\n';
    // Keys are printed as raw bytes and values as code units, so a space or line break inside
    // either cannot split the line: key k1 with value A prints entry 6b31 0041.
    dictionary.ForEachEntry([](std::string_view key, std::u16string_view value) {
        std::cout << "entry " << hexBytes(key) << ' ' << unitsText(value) << '\n';
    });
    return statusOk;
}

struct WriteRequest {
    std::vector<std::string> paths;
    std::string output;
    LexivorDictionary::WriteOptions options;
};

// Accepts decimal digits filling the whole text: an empty text, a sign, "0x10" or a number past 32
// bits is refused. "12x" is refused too but leaves 12 in base, so base counts only when this
// returns true.
bool parseBase(const std::string& text, uint32_t& base)
{
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, base);
    return error == std::errc() && last == end;
}

std::optional<WriteRequest> parseWrite(const std::vector<std::string>& args)
{
    WriteRequest request;
    std::optional<bool> binary;
    bool binaryOption = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((arg == "--text" || arg == "--binary") && hasValue && !binary) {
            binary = arg == "--binary";
            request.output = args[++i];
        } else if (arg == "--big-endian") {
            request.options.bigEndian = binaryOption = true;
        } else if (arg == "--values-only") {
            request.options.mode = LexivorDictionary::WriteMode::BinaryValuesOnly;
            binaryOption = true;
        } else if (arg == "--base" && hasValue && parseBase(args[i + 1], request.options.base)) {
            binaryOption = true;
            ++i;
        } else if (arg.rfind("--", 0) != 0 && !binary) {
            request.paths.push_back(arg);
        } else {
            // Reached by an unknown option, an option without its value, a base that does not
            // parse, a second output or a dictionary named after the output.
            return std::nullopt;
        }
    }
    // Options for the binary form are refused with --text rather than ignored.
    if (!binary || request.paths.empty() || (binaryOption && !*binary))
        return std::nullopt;
    // The mode is settled after the loop because --values-only may stand before or after --binary.
    if (!*binary)
        request.options.mode = LexivorDictionary::WriteMode::Text;
    else if (request.options.mode != LexivorDictionary::WriteMode::BinaryValuesOnly)
        request.options.mode = LexivorDictionary::WriteMode::Binary;
    return request;
}

int write(const std::vector<std::string>& args)
{
    const std::optional<WriteRequest> request = parseWrite(args);
    if (!request)
        return usage();
    pelisca::Localizer localizer{std::filesystem::path()};
    if (!loadAll(localizer, request->paths))
        return statusUnreadable;
    // Composed in memory first, so a dictionary that cannot be written in this form leaves an
    // existing output file untouched.
    std::ostringstream content;
    if (!localizer.Dictionary()->Write(content, request->options)) {
        std::cerr << "lexivor-tool: the dictionary has an entry that this form cannot hold; " << request->output
                  << " was not written\n";
        return statusUnreadable;
    }
    std::ofstream out(request->output, std::ios::binary | std::ios::trunc);
    out << content.str();
    // Closing flushes what is still buffered, so the test below also sees a write that fails only
    // then, as on a full disk.
    out.close();
    if (!out) {
        std::cerr << "lexivor-tool: " << request->output << " cannot be written\n";
        return statusUnreadable;
    }
    return statusOk;
}

}

int main(int argc, char** argv)
{
    // Text dictionaries that are not UTF-16 are read in the locale's character set.
    std::setlocale(LC_CTYPE, "");
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    // With a command alone this is an empty range, which each command checks for itself.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "lookup")
        return lookup(args);
    if (command == "info")
        return info(args);
    if (command == "write")
        return write(args);
    return usage();
}
