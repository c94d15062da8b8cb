// The command gates of the code editor: each typed gate sends only the messages of its own list.
#include "qeltexteditor/UI_TextEditor.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qeltexteditor {

namespace {

// Filters the messages that callers may send to the editor component, by the shape of their
// arguments and result. The overloads of SetCommand and GetCommand, like DoCommand, look the
// message up in a sorted compile-time list, ask Ready(), and only then pass numbers, colours or
// texts to view_. A refused message changes nothing: DoCommand returns 0 and the getters leave out
// as it was, so callers should preset it. Text results go through GetStringProperty, which sizes
// and owns the buffer that the component fills.
template <size_t N>
struct MessageList {
    std::array<uint32_t, N> messages;
    // The binary search relies on strictly ascending messages. List checks that order; a
    // MessageList filled by hand would have to keep it itself.
    bool Allows(uint32_t message) const { return std::binary_search(messages.begin(), messages.end(), message); }
};

template <typename... M>
constexpr MessageList<sizeof...(M)> List(M... messages)
{
    MessageList<sizeof...(M)> list{{static_cast<uint32_t>(messages)...}};
    // The lists are constexpr variables, so reaching the throw stops the build instead of raising
    // an exception at run time. Equal neighbours are refused too: 2041, 2041 fails just as 2042,
    // 2041 does.
    for (size_t i = 1; i < list.messages.size(); ++i)
        if (list.messages[i - 1] >= list.messages[i])
            throw "message lists are sorted";
    return list;
}

// Property setting (4004) carries two text pointers, which int words cannot hold: it passes the text gate only.
constexpr auto kDo = List(2011, 2012, 2013, 2019, 2024, 2025, 2026, 2043, 2044, 2045, 2070, 2071, 2072, 2078, 2079,
                          2101, 2104, 2160, 2168, 2169, 2175, 2176, 2177, 2178, 2179, 2180, 2201, 2226, 2227, 2231,
                          2234, 2277, 2287, 2340, 2341, 2400, 2469, 2504, 2505, 4003);
// A message may stand in several lists: 2400 is here and in kDo, 2171 here and in kSetIntInt. The
// overload the caller picks decides which list is asked.
constexpr auto kSetInt = List(2036, 2037, 2050, 2090, 2110, 2122, 2124, 2134, 2142, 2144, 2171, 2190, 2192, 2198,
                              2212, 2260, 2262, 2268, 2274, 2352, 2371, 2380, 2400, 2500, 2502, 2516, 2613, 4001);
constexpr auto kSetIntInt = List(2040, 2041, 2042, 2053, 2054, 2055, 2057, 2080, 2126, 2160, 2171, 2204, 2229,
                                 2240, 2242, 2244, 2246, 2351);
constexpr auto kSetTexts = List(4004);
constexpr auto kSetText = List(2001, 2003, 2056, 2100, 2105, 2112, 2170, 2181, 2194, 2200, 4005);
constexpr auto kSetColour = List(2205, 2206, 2207);
constexpr auto kSetIntColour = List(2041, 2042, 2051, 2052, 2067, 2068, 2082);
constexpr auto kGetBool = List(2016, 2019, 2102, 2125, 2140, 2173, 2174, 2202, 2278, 2381, 2517);
constexpr auto kGetIntBool = List(2228, 2230);
constexpr auto kGetInt = List(2006, 2008, 2009, 2027, 2103, 2121, 2123, 2137, 2143, 2145, 2152, 2154, 2161, 2182,
                              2183, 2191, 2193, 2199, 2203, 2225, 2269, 2275, 2423, 2570, 2575, 4002, 4011);
constexpr auto kGetIntInt = List(2007, 2010, 2046, 2127, 2128, 2129, 2136, 2156, 2158, 2166, 2167, 2220, 2221, 2223,
                                 2225, 2243, 2279, 2350, 2417, 2418, 2507, 2581, 2585, 2587, 2618);
constexpr auto kGetTwoInt = List(2047, 2048, 2164, 2165, 2224, 2353, 2456, 2507);
// 2027, 2161 and 2182 are in kGetInt as well. That gate sends them with a null buffer and returns
// the number; this one fetches the text.
constexpr auto kGetText = List(2027, 2153, 2161, 2182);
constexpr auto kGetTextInt = List(2197, 2276);
constexpr auto kGetColour = List(2482);

constexpr uint32_t kAutoCompleteActive = 2102;
constexpr uint32_t kAutoComplete = 2104;
constexpr uint32_t kGetLine = 2153;
constexpr uint32_t kGetSelText = 2161;
constexpr uint32_t kLineLength = 2350;

}

int32_t UI_TextEditor::DoCommand(uint32_t message, int32_t word, int32_t value)
{
    // A refusal returns the same 0 that the component may answer, so callers cannot tell the two
    // apart from the result.
    if (!kDo.Allows(message) || !Ready())
        return 0;
    // The component fails on a completion while no list is shown.
    if (message == kAutoComplete && view_->Send(kAutoCompleteActive, 0, 0) == 0)
        return 0;
    return static_cast<int32_t>(view_->Send(message, word, value));
}

void UI_TextEditor::SetCommand(uint32_t message, int32_t word, const ColorRGBA& colour)
{
    if (kSetIntColour.Allows(message) && Ready())
        view_->SendIndexedColour(message, word, colour);
}

void UI_TextEditor::SetCommand(uint32_t message, const ColorRGBA& colour)
{
    if (kSetColour.Allows(message) && Ready())
        view_->SendColour(message, colour);
}

void UI_TextEditor::SetCommand(uint32_t message, int32_t word, const TextString& text)
{
    if (kSetText.Allows(message) && Ready())
        view_->SendText(message, word, text);
}

void UI_TextEditor::SetCommand(uint32_t message, const TextString& first, const TextString& second)
{
    if (kSetTexts.Allows(message) && Ready())
        view_->SendTexts(message, first, second);
}

void UI_TextEditor::SetCommand(uint32_t message, const TextString& text) { SetCommand(message, 0, text); }

void UI_TextEditor::SetCommand(uint32_t message, int32_t word, int32_t value)
{
    if (kSetIntInt.Allows(message) && Ready())
        view_->Send(message, word, value);
}

void UI_TextEditor::SetCommand(uint32_t message, int32_t word)
{
    if (kSetInt.Allows(message) && Ready())
        view_->Send(message, word, 0);
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t word, ColorRGBA& out)
{
    if (kGetColour.Allows(message) && Ready())
        view_->QueryColour(message, word, out);
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t word, const TextString& text, int32_t& out)
{
    if (kGetTextInt.Allows(message) && Ready())
        out = static_cast<int32_t>(view_->SendText(message, word, text));
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t word, TextString& out)
{
    // Ready() is left to GetStringProperty, which tests it before touching out.
    if (!kGetText.Allows(message))
        return;
    // Here word is both the argument and the length with its terminator: a word of 11 puts 10
    // characters into out.
    if (message != kGetLine)
        return GetStringProperty(message, word, out, word);
    // A line of 12 characters asks for 13, of which GetStringProperty hands back 12. kLineLength
    // has to stay in kGetIntInt, or length remains 0 and lines read as empty.
    int32_t length = 0;
    GetCommand(kLineLength, word, length);
    GetStringProperty(message, word, out, length + 1);
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t word, int32_t value, int32_t& out)
{
    if (kGetTwoInt.Allows(message) && Ready())
        out = static_cast<int32_t>(view_->Send(message, word, value));
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t word, int32_t& out)
{
    if (kGetIntInt.Allows(message) && Ready())
        out = static_cast<int32_t>(view_->Send(message, word, 0));
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t& out)
{
    if (kGetInt.Allows(message) && Ready())
        out = static_cast<int32_t>(view_->Send(message, 0, 0));
}

void UI_TextEditor::GetCommand(uint32_t message, int32_t word, bool& out)
{
    // Only an answer of exactly 1 counts as true; another non-zero value reads as false.
    if (kGetIntBool.Allows(message) && Ready())
        out = view_->Send(message, word, 0) == 1;
}

void UI_TextEditor::GetCommand(uint32_t message, bool& out)
{
    if (kGetBool.Allows(message) && Ready())
        out = view_->Send(message, 0, 0) == 1;
}

void UI_TextEditor::GetStringProperty(uint32_t message, int32_t word, TextString& out, int32_t length)
{
    if (!Ready())
        return;
    // Without this exit, a length of 0 would make length - 1 a huge size_t in the assign below.
    if (length <= 0) {
        out.clear();
        return;
    }
    // The component writes the whole selection whatever length it is given.
    const intptr_t needed = message == kGetSelText ? view_->Send(kGetSelText, 0, 0) : 0;
    // With a length of 5 and a selection needing 40, the buffer holds 40 and out still takes 4
    // characters. For other messages needed is 0, so length alone must cover what the component
    // writes.
    std::vector<char> buffer(static_cast<size_t>(std::max<intptr_t>(length, needed)), '\0');
    view_->SendToBuffer(message, word, buffer.data());
    out.assign(buffer.data(), static_cast<size_t>(length - 1));
}

}
