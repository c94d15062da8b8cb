// Localisation dictionaries: loading 20,000 entries as UTF-16 text and as a version 2 binary file, and 1,000,000
// lookups through the localizer, beside an std::unordered_map of the same entries.
#include "app/lexivor/Localizer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntryCount = 20000;
constexpr int kLookupCount = 1000000;
constexpr int kLoadRuns = 15;

// The key is a path without the "$$$" mark; textDictionary and main put the mark in front where a
// text needs it.
struct Entry {
    std::string key;
    std::u16string value;
};

// Each char becomes one UTF-16 unit with no decoding, which is right for ASCII only. All the keys
// and values made here are ASCII.
std::u16string widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Paths of one to three words and a number under "/tavrel/app/", as the program's keys are made.
std::vector<Entry> makeEntries()
{
    static const char* const words[] = {"Open",      "Save",   "Close",   "Cancel",  "Preferences", "Telemetry",
                                        "Frame",     "Memory", "Sampler", "Summary", "Statistics",  "Timeline",
                                        "Display",   "Object", "Region",  "Shader",  "Editor",      "Replay",
                                        "Command",   "Label",  "Tooltip", "Title",   "Error",       "Message",
                                        "Allocation"};
    std::vector<Entry> entries;
    uint32_t state = 7;
    // A linear congruential generator that relies on unsigned wrap-around. The low eight bits are
    // dropped because they repeat after short periods. The fixed seed gives the same entries in
    // every run.
    const auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (int i = 0; i < kEntryCount; ++i) {
        std::string key = "/tavrel/app";
        // The count is drawn once, before the first word: next(3) is 0 to 2, so a key has one to
        // three words.
        for (uint32_t word = 0, count = 1 + next(3); word < count; ++word)
            key += std::string("/") + words[next(std::size(words))];
        // The number keeps the keys distinct, as no word ends in a digit. loadMilliseconds depends
        // on this when it expects Count() to equal kEntryCount.
        key += std::to_string(i);
        // Twelve characters are the length of "/tavrel/app/", so the key "/tavrel/app/Save/Open17"
        // gets the value "Beschriftung 17 im Bereich Save/Open17".
        entries.push_back({key, widened("Beschriftung " + std::to_string(i) + " im Bereich " + key.substr(12))});
    }
    return entries;
}

std::string textDictionary(const std::vector<Entry>& entries)
{
    std::u16string text(1, u'\uFEFF');
    // One quoted line per entry, such as "$$$/tavrel/app/Save/Open17=Beschriftung 17 im Bereich
    // Save/Open17", ended by CR LF.
    for (const Entry& entry : entries)
        text += u"\"$$$" + widened(entry.key) + u"=" + entry.value + u"\"\r\n";
    std::string bytes;
    // The low byte goes first whatever the machine's own byte order, so the file is UTF-16LE and
    // its byte order mark comes out as FF FE.
    for (const char16_t unit : text)
        bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    return bytes;
}

// Takes the fastest run, since interruptions by other processes can only lengthen one. Whatever
// the work creates locally is also destroyed within the measured time.
template <typename Work>
double bestMilliseconds(int runs, Work&& work)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

double loadMilliseconds(const std::string& bytes)
{
    // Every run reads through a new stream into a new dictionary, so none finds entries left by
    // the one before. Copying the bytes into the stream counts towards the time.
    return bestMilliseconds(kLoadRuns, [&] {
        std::istringstream in(bytes);
        LexivorDictionary dictionary;
        dictionary.LoadFromStream(in);
        if (dictionary.Count() != kEntryCount)
            std::printf("  only %u entries were loaded\n", dictionary.Count());
    });
}

// Keys in a scattered order, each lookup text carrying its default.
std::vector<uint32_t> lookupOrder()
{
    std::vector<uint32_t> order(kLookupCount);
    uint32_t state = 12345;
    for (uint32_t& index : order) {
        state = state * 1664525u + 1013904223u;
        // Indexes stay within 0 to 19,999. With 1,000,000 lookups each key comes up about 50 times
        // on average.
        index = (state >> 8) % kEntryCount;
    }
    return order;
}

double localizerMilliseconds(pelisca::Localizer& localizer, const std::vector<std::string>& texts,
                             const std::vector<uint32_t>& order)
{
    // Summing the lengths gives the lookups a result that is used, so they cannot be optimised
    // away. A total of zero means that every string came back empty, and the time is then reported
    // as 0.
    size_t units = 0;
    const double ms = bestMilliseconds(3, [&] {
        for (const uint32_t index : order)
            units += localizer.GetLocalizedString(texts[index]).size();
    });
    return units ? ms : 0;
}

}

int main()
{
    const std::vector<Entry> entries = makeEntries();
    const std::string text = textDictionary(entries);
    std::string binary;
    {
        // The binary form is written from a dictionary loaded from the text, so both files come
        // from the same entries.
        std::istringstream in(text);
        LexivorDictionary dictionary;
        dictionary.LoadFromStream(in);
        std::ostringstream out;
        dictionary.Write(out, {LexivorDictionary::WriteMode::Binary});
        binary = out.str();
    }
    // The map copies strings that are already decoded, so this baseline has no parsing in it, but
    // it does include destroying the map.
    const double mapLoad = bestMilliseconds(kLoadRuns, [&] {
        std::unordered_map<std::string, std::u16string> map;
        for (const Entry& entry : entries)
            map.emplace(entry.key, entry.value);
    });
    std::printf("load %d entries (best of %d):\n", kEntryCount, kLoadRuns);
    std::printf("  text, %zu bytes           %8.2f ms\n", text.size(), loadMilliseconds(text));
    std::printf("  version 2, %zu bytes      %8.2f ms\n", binary.size(), loadMilliseconds(binary));
    std::printf("  unordered_map insertions  %8.2f ms  (baseline: the entries already decoded)\n", mapLoad);

    pelisca::Localizer textLocalizer{std::filesystem::path()}, binaryLocalizer{std::filesystem::path()};
    std::vector<std::string> texts, keys;
    for (const Entry& entry : entries) {
        // The localizer is given the whole text with mark and default, while the map is searched
        // with the bare key. Both lists keep the order of the entries, so one index picks the same
        // entry in either.
        texts.push_back("$$$" + entry.key + "=Default text");
        keys.push_back(entry.key);
    }
    const std::vector<uint32_t> order = lookupOrder();
    std::unordered_map<std::string, std::u16string> map;
    for (const Entry& entry : entries)
        map.emplace(entry.key, entry.value);
    size_t units = 0;
    const double mapLookups = bestMilliseconds(3, [&] {
        for (const uint32_t index : order) {
            // The result of find is used without a check against end(), which holds because keys
            // and map are filled from the same entries. The value is copied on purpose, as the
            // printed label says.
            const std::u16string value = map.find(keys[index])->second;
            units += value.size();
        }
    });

    // LoadDictionary takes a path, so the bytes go through a temporary file that is removed once
    // the call returns. The name keeps the two files apart, and the path is widened char by char,
    // which suits ASCII paths.
    const auto fill = [](pelisca::Localizer& localizer, const std::string& bytes, const char* name) {
        const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                 "/bench_lexivor_" + name + ".dat";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        localizer.LoadDictionary(std::u16string(path.begin(), path.end()));
        std::remove(path.c_str());
    };
    fill(textLocalizer, text, "text");
    fill(binaryLocalizer, binary, "binary");
    std::printf("%d lookups (best of 3):\n", kLookupCount);
    std::printf("  localizer, text dictionary       %8.1f ms\n", localizerMilliseconds(textLocalizer, texts, order));
    std::printf("  localizer, version 2 dictionary  %8.1f ms\n", localizerMilliseconds(binaryLocalizer, texts, order));
    // The exclamation mark appears only if the map's lookups added up to no text at all. Testing
    // units here also keeps their loop from being optimised away.
    std::printf("  unordered_map find and copy      %8.1f ms  (baseline%s)\n", mapLookups, units ? "" : "!");
    return 0;
}
