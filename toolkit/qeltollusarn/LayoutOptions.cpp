// Layout options, KEY=V or a flag, read into a view's attributes: of layout-solve lines and dialog descriptions.
#include "toolkit/qeltollusarn/LayoutOptions.h"

#include <charconv>
#include <functional>
#include <map>

namespace qeltollusarn {
namespace {

using morvane::Alignment;
using morvane::kHorizontal;
using morvane::kVertical;
using morvane::LayoutAttributes;
using morvane::LengthPair;
using morvane::Placement;

// "4,8" gives {4, 8}. The list has at least one value: an empty text, or an empty piece as in
// "4,", goes to ParseNumber and is refused there.
std::vector<std::int32_t> ParseList(const std::string& text)
{
    std::vector<std::int32_t> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // For the last piece comma is npos, and the resulting count is larger than what is left;
        // substr then takes just the rest.
        values.push_back(ParseNumber(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            return values;
        start = comma + 1;
    }
}

LengthPair ParsePair(const std::string& text)
{
    const std::vector<std::int32_t> values = ParseList(text);
    if (values.size() != 2)
        throw BadOption("not a pair B,A: " + text);
    return {values[0], values[1]};
}

// A margin: "M" for both sides or "B,A".
LengthPair ParseMargin(const std::string& text)
{
    const std::vector<std::int32_t> values = ParseList(text);
    // "5" gives {5, 5}, while "5,3" gives {5, 3}.
    if (values.size() == 1)
        return {values[0], values[0]};
    if (values.size() != 2)
        throw BadOption("not a margin M or B,A: " + text);
    return {values[0], values[1]};
}

Alignment ParseAlignment(const std::string& text)
{
    static const std::map<std::string, Alignment> names = {
        {"leading", Alignment::Leading},           {"trailing", Alignment::Trailing},
        {"center", Alignment::Center},             {"proportional", Alignment::Proportional},
        {"leadingfill", Alignment::LeadingFill},   {"trailingfill", Alignment::TrailingFill},
        {"inherit", Alignment::Inherit},
    };
    const auto found = names.find(text);
    if (found == names.end())
        throw BadOption("unknown alignment: " + text);
    return found->second;
}

Placement ParseKind(const std::string& kind)
{
    static const std::map<std::string, Placement> kinds = {
        {"item", Placement::Item}, {"row", Placement::Row}, {"column", Placement::Column}, {"stack", Placement::Stack}};
    const auto found = kinds.find(kind);
    if (found == kinds.end())
        throw BadOption("unknown kind: " + kind);
    return found->second;
}

using KeyReader = std::function<void(ViewOptions&, const std::string&)>;

// The keys that come once per slice: "h..." for the horizontal one, "v..." for the vertical.
void AddSliceKeys(std::map<std::string, KeyReader>& keys, char prefix, int s)
{
    const std::string p(1, prefix);
    // The length keys break the prefix pattern: 'h' registers "w", and 'v' registers "h". The
    // other keys have two letters, so "h" clashes with none of them. The readers stay in a static
    // map after this call ends, so they must capture s by value.
    keys[p == "h" ? "w" : "h"] = [s](ViewOptions& o, const std::string& v) {
        o.attributes.extents.slices[s].length = ParseNumber(v);
    };
    keys[p + "g"] = [s](ViewOptions& o, const std::string& v) { o.attributes.extents.slices[s].guides = ParseList(v); };
    keys[p + "o"] = [s](ViewOptions& o, const std::string& v) { o.attributes.extents.slices[s].overhang = ParsePair(v); };
    keys[p + "f"] = [s](ViewOptions& o, const std::string& v) { o.attributes.extents.slices[s].frame = ParsePair(v); };
    // Margins and alignments lie in the attributes' own slices, the lengths, guides, overhang and
    // frame above in those of extents; the same index serves both.
    keys[p + "m"] = [s](ViewOptions& o, const std::string& v) { o.attributes.slices[s].margin = ParseMargin(v); };
    keys[p + "a"] = [s](ViewOptions& o, const std::string& v) { o.attributes.slices[s].alignment = ParseAlignment(v); };
    keys[p + "c"] = [s](ViewOptions& o, const std::string& v) {
        o.attributes.slices[s].childAlignment = ParseAlignment(v);
    };
}

const std::map<std::string, KeyReader>& Keys()
{
    // Built once, on the first call, and constant afterwards, so iterators from separate calls
    // belong to the same map and can be compared.
    static const std::map<std::string, KeyReader> keys = [] {
        std::map<std::string, KeyReader> k;
        AddSliceKeys(k, 'h', kHorizontal);
        AddSliceKeys(k, 'v', kVertical);
        k["indent"] = [](ViewOptions& o, const std::string& v) { o.attributes.indent = ParseNumber(v); };
        k["spacing"] = [](ViewOptions& o, const std::string& v) { o.attributes.spacing = ParseList(v); };
        // Unlike the other keys, this one sets a member of the view itself, not of its attributes.
        k["twopass"] = [](ViewOptions& o, const std::string& v) { o.wrappedArea = ParseNumber(v); };
        return k;
    }();
    return keys;
}

// Flags are options without '='. "own=1" does not get here: it is looked up as a key and refused.
void ApplyFlag(ViewOptions& options, const std::string& flag)
{
    if (flag == "hbalance")
        options.attributes.slices[kHorizontal].balance = true;
    else if (flag == "vbalance")
        options.attributes.slices[kVertical].balance = true;
    else if (flag == "own")
        options.attributes.ownCoordinates = true;
    else if (flag == "first")
        options.first = true;
    else if (flag == "hidden")
        options.hidden = true;
    else if (flag == "leaf")
        options.container = false;
    else
        throw BadOption("unknown flag: " + flag);
}

} // namespace

std::int32_t ParseNumber(const std::string& token)
{
    std::int64_t value = 0;
    const char* const end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    // The form is checked before the range. Too many digits still leave stop behind the last of
    // them, so "99999999999999999999" is reported as out of range, but with a letter after it as
    // no number. A plus sign or a blank in front is refused as well.
    if (token.empty() || error == std::errc::invalid_argument || stop != end)
        throw BadOption("not a number: " + token);
    if (error == std::errc::result_out_of_range || value < -kNumberLimit || value > kNumberLimit)
        throw BadOption("number out of range: " + token);
    // The narrowing keeps the value only as long as kNumberLimit fits in 32 bits.
    return static_cast<std::int32_t>(value);
}

ViewOptions ParseViewOptions(const std::string& kind, const std::vector<std::string>& options)
{
    ViewOptions view;
    view.attributes.placement = ParseKind(kind);
    // Set before the options are read, so that the flag "leaf" can override what the kind implies.
    view.container = view.attributes.placement != Placement::Item;
    // Options apply in the order given, so a repeated key replaces the earlier value. The first
    // bad one throws, and the caller gets no partly filled view.
    for (const std::string& option : options) {
        const std::size_t equals = option.find('=');
        if (equals == std::string::npos) {
            ApplyFlag(view, option);
            continue;
        }
        const auto reader = Keys().find(option.substr(0, equals));
        if (reader == Keys().end())
            throw BadOption("unknown key: " + option.substr(0, equals));
        // The first '=' splits the option: "hm=4" finds the reader of "hm", which sets the
        // horizontal margin to {4, 4}. Any later '=' stays in the value, and "w=" passes an empty
        // one, which ParseNumber refuses.
        reader->second(view, option.substr(equals + 1));
    }
    return view;
}

} // namespace qeltollusarn
