// The command gates: each listed message passes its gate, the numbers around a list send nothing and leave the
// out-value alone, text queries return whole lines, and notifications map to kinds and reach the right handler.
#include "EditorTestSupport.h"

#include "qeltexteditor/ScintillaMessages.h"
#include "toolkit/qelui/ui/Events.h"

#include <algorithm>
#include <functional>
#include <set>

namespace qeltexteditor_tests {
namespace {

// A gate under test: the messages it passes, and a call that sends one message through it.
struct Gate {
    const char* name;
    // Neighbouring numbers that pass must both be listed, as the test expects an unlisted
    // neighbour to be refused.
    std::vector<uint32_t> messages;
    // Calls the gate with an out-value preset to a sentinel; true when the sentinel is unchanged.
    std::function<bool(OpenEditor&, uint32_t)> call;
};

// Wraps a query so that its out-value starts at the sentinel and is compared with it afterwards.
// The result matters for refused numbers only; a listed query may well answer with the sentinel
// itself.
template <typename T>
std::function<bool(OpenEditor&, uint32_t)> Getter(std::function<void(OpenEditor&, uint32_t, T&)> get, T sentinel)
{
    return [get, sentinel](OpenEditor& editor, uint32_t message) {
        T out = sentinel;
        get(editor, message, out);
        return out == sentinel;
    };
}

// A setter has no out-value, so it reports "unchanged" each time and the test rests on the
// recorded sends alone.
std::function<bool(OpenEditor&, uint32_t)> Setter(std::function<void(OpenEditor&, uint32_t)> set)
{
    return [set](OpenEditor& editor, uint32_t message) {
        set(editor, message);
        return true;
    };
}

const ColorRGBA kGrey{0.5f, 0.5f, 0.5f, 1};

// Each entry reaches its gate through the argument types in its lambda, which pick the overload,
// so one number can stand under several gates, as 2171 does. The entries run in this order on one
// editor, and what a message changes may still hold for the later ones.
std::vector<Gate> Gates()
{
    return {
        {"do", {2011, 2012, 2013, 2019, 2024, 2025, 2026, 2043, 2044, 2045, 2070, 2071, 2072, 2078, 2079, 2101, 2104,
                2160, 2168, 2169, 2175, 2176, 2177, 2178, 2179, 2180, 2201, 2226, 2227, 2231, 2234, 2277, 2287, 2340,
                2341, 2400, 2469, 2504, 2505, 4003},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) {
             // The completion is sent only while a list is shown, so one is opened first. For
             // other numbers this step is skipped, or its own sends would break the check that a
             // refused number sends nothing.
             if (m == sci::SCI_AUTOCCOMPLETE)
                 e.ShowAutoCompleteList(0, "abc abd");
             // A refused command has to return 0: any other result moves the sum off the sentinel
             // 0.
             out += e.DoCommand(m, 0, 0);
         }, 0)},
        {"set int", {2036, 2037, 2050, 2090, 2110, 2122, 2124, 2134, 2142, 2144, 2171, 2190, 2192, 2198, 2212, 2260,
                     2262, 2268, 2274, 2352, 2371, 2380, 2400, 2500, 2502, 2516, 2613, 4001},
         Setter([](OpenEditor& e, uint32_t m) { e.SetCommand(m, m == 2037 ? 65001 : m == 2516 ? 1 : 4); })},
        {"set int,int", {2040, 2041, 2042, 2053, 2054, 2055, 2057, 2080, 2126, 2160, 2171, 2204, 2229, 2240, 2242,
                         2244, 2246, 2351},
         Setter([](OpenEditor& e, uint32_t m) { e.SetCommand(m, 3, m == 2171 ? 0 : 1); })},
        {"set text,text", {4004}, Setter([](OpenEditor& e, uint32_t m) { e.SetCommand(m, TextString("a"), TextString("b")); })},
        {"set int,text", {2001, 2003, 2056, 2100, 2105, 2112, 2170, 2181, 2194, 2200, 4005},
         Setter([](OpenEditor& e, uint32_t m) { e.SetCommand(m, 0, TextString(m == 2056 ? "DejaVu Sans Mono" : "")); })},
        {"set colour", {2205, 2206, 2207}, Setter([](OpenEditor& e, uint32_t m) { e.SetCommand(m, kGrey); })},
        {"set int,colour", {2041, 2042, 2051, 2052, 2067, 2068, 2082},
         Setter([](OpenEditor& e, uint32_t m) { e.SetCommand(m, 3, kGrey); })},
        {"bool query", {2016, 2019, 2102, 2125, 2140, 2173, 2174, 2202, 2278, 2381, 2517},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) {
             bool flag = true;
             e.GetCommand(m, flag);
             // Turns the flag into the number compared with the sentinel: a flag left at true
             // keeps 7, one set to false gives 8.
             out = flag ? out : out + 1;
         }, 7)},
        {"int-bool query", {2228, 2230},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) {
             bool flag = false;
             e.GetCommand(m, 0, flag);
             out = flag ? out + 1 : out;
         }, 7)},
        {"int query", {2006, 2008, 2009, 2027, 2103, 2121, 2123, 2137, 2143, 2145, 2152, 2154, 2161, 2182, 2183,
                       2191, 2193, 2199, 2203, 2225, 2269, 2275, 2423, 2570, 2575, 4002, 4011},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) { e.GetCommand(m, out); }, -777)},
        {"pair query", {2007, 2010, 2046, 2127, 2128, 2129, 2136, 2156, 2158, 2166, 2167, 2220, 2221, 2223, 2225,
                        2243, 2279, 2350, 2417, 2418, 2507, 2581, 2585, 2587, 2618},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) { e.GetCommand(m, 0, out); }, -777)},
        {"two-int query", {2047, 2048, 2164, 2165, 2224, 2353, 2456, 2507},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) { e.GetCommand(m, 0, 0, out); }, -777)},
        {"text query", {2027, 2153, 2161, 2182},
         Getter<TextString>([](OpenEditor& e, uint32_t m, TextString& out) { e.GetCommand(m, 4, out); }, "untouched")},
        {"text-int query", {2197, 2276},
         Getter<int32_t>([](OpenEditor& e, uint32_t m, int32_t& out) { e.GetCommand(m, 1, TextString("b"), out); }, -777)},
        {"colour query", {2482},
         Getter<float>([](OpenEditor& e, uint32_t m, float& out) {
             ColorRGBA colour{out, out, out, 1};
             e.GetCommand(m, 0, colour);
             out = colour.red;
         }, 0.25f)},
    };
}

class CommandGates : public EditorTest {};

// Sends each listed number and then its two neighbours through the gate. For the colour setters
// 2205, 2206 and 2207 the neighbours left to refuse are 2204 and 2208, as the others are listed
// themselves.
TEST_F(CommandGates, EachListedMessagePassesAndTheNumbersAroundThemSendNothing)
{
    Editor().SetText("ab\ncd\n");
    for (const Gate& gate : Gates()) {
        const std::set<uint32_t> listed(gate.messages.begin(), gate.messages.end());
        for (const uint32_t message : gate.messages) {
            bool untouched = true;
            const std::vector<Sent> sent = Editor().Sends([&] { untouched = gate.call(Editor(), message); });
            // One matching send is enough, because a call can send more than the message itself,
            // as when the completion list is opened for 2104.
            EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const Sent& s) { return s.message == message; }))
                << gate.name << " refused " << message;
            for (const uint32_t around : {message - 1, message + 1}) {
                if (listed.count(around))
                    continue;
                // Starts at false so that the check below passes only if the gate call has run and
                // found the value unchanged.
                bool kept = false;
                EXPECT_TRUE(Editor().Sends([&] { kept = gate.call(Editor(), around); }).empty())
                    << gate.name << " sent " << around;
                EXPECT_TRUE(kept) << gate.name << " changed its out-value for " << around;
            }
        }
    }
}

// The type of the out-argument selects the gate, so one number meets two lists: 2278 is among the
// bool queries but not the int queries, and 42 stays.
TEST_F(CommandGates, TheBoolGateTakesWhatTheIntGateRefuses)
{
    int32_t value = 42;
    bool flag = true;
    Editor().GetCommand(sci::SCI_GETENDATLASTLINE, value);
    Editor().GetCommand(sci::SCI_GETENDATLASTLINE, flag);
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(flag);  // the component ends at the last line by default
    EXPECT_EQ(Editor().DoCommand(2172, 0, 0), 0);
    // Property setting carries two text pointers: only the text gate passes it.
    EXPECT_TRUE(Editor().Sends([&] { Editor().DoCommand(sci::SCI_SETPROPERTY, 0, 0); }).empty());
    // A completion while no list is shown is not sent: the component would fail on it.
    EXPECT_TRUE(Editor().Sends([&] { Editor().CommitAutoComplete(); }) == (std::vector<Sent>{{sci::SCI_AUTOCACTIVE, 0, 0}}));
}

TEST_F(CommandGates, TextQueriesReturnWholeLinesAndEmptyTextForNoLength)
{
    Editor().SetText("ab\r\ncd");
    EXPECT_EQ(Editor().GetLine(0), "ab\r\n");
    EXPECT_EQ(Editor().GetLine(1), "cd");
    EXPECT_EQ(Editor().GetText(), "ab\r\ncd");
    // The end is exclusive: in "ab\r\ncd" the selection from 1 to 4 holds b, CR and LF and stops
    // before c.
    Editor().SetSelection({1, 4});
    EXPECT_EQ(Editor().GetSelectedText(), "b\r\n");
    TextString out = "kept";
    // A length of 0 or less empties the text, unlike a refused number, which leaves it alone. The
    // text is reset after each pass so that the second can't succeed on the first one's result.
    for (const int32_t length : {0, -5}) {
        Editor().GetCommand(sci::SCI_GETTEXT, length, out);
        EXPECT_EQ(out, "");
        out = "kept";
    }
}

// Records the kind of every record each handler gets.
class KindEditor : public OpenEditor {
public:
    bool HandleMarginClick(UI_TextNotification* n) override { return Note("margin", n); }
    bool HandleModified(UI_TextNotification* n) override { return Note("modified", n); }
    bool HandleNotification(UI_TextNotification* n) override { return Note("other", n); }
    std::vector<std::pair<std::string, int32_t>> seen;

private:
    // Returns true, so a record that reaches a handler counts as handled and OnNotify's result
    // shows it. The kind is copied and the pointer isn't kept after the call.
    bool Note(const char* handler, UI_TextNotification* n)
    {
        seen.emplace_back(handler, n->kind);
        return true;
    }
};

// In these samples a kind is the code minus 2000 up to 2011 and minus 2001 from 2013 on, so 2013
// gives 12 and 2027 gives 26. The codes 2012, 1999 and 2028 have no kind of their own and are
// passed on under their own number.
TEST(Notifications, CodesMapToKindsAndReachTheirHandler)
{
    const std::vector<std::pair<uint32_t, int32_t>> table = {
        {2000, 0}, {2001, 1}, {2007, 7}, {2008, 8}, {2010, 10}, {2011, 11}, {2012, 2012},
        {2013, 12}, {2027, 26}, {2028, 2028}, {1999, 1999}};
    boost::intrusive_ptr<KindEditor> editor(new KindEditor);
    for (const auto& [code, kind] : table) {
        EXPECT_EQ(UI_TextEditor::NotificationKind(code), kind) << code;
        editing::SCNotification record{};
        record.nmhdr.code = code;
        // One editor serves the whole table, so the earlier record has to go before the count of
        // one is checked.
        editor->seen.clear();
        EXPECT_TRUE(editor->OnNotify(&record));
        ASSERT_EQ(editor->seen.size(), 1u);
        const char* handler = code == 2008 ? "modified" : code == 2010 ? "margin" : "other";
        EXPECT_EQ(editor->seen[0], std::make_pair(std::string(handler), kind)) << code;
    }
    EXPECT_FALSE(editor->OnNotify(nullptr));
}

TEST(Notifications, OnlyTheOwnComponentsRecordsAreTaken)
{
    boost::intrusive_ptr<KindEditor> editor(new KindEditor);
    boost::intrusive_ptr<KindEditor> other(new KindEditor);
    editing::SCNotification record{};
    record.nmhdr.code = 2018;
    qelui::ui::OS_Event empty(editing::kNotifyMessage, 0, 0);
    // The events hold the record's address, so changing the sender below also changes what they
    // deliver.
    qelui::ui::OS_Event notify(editing::kNotifyMessage, 0, reinterpret_cast<intptr_t>(&record));
    qelui::ui::OS_Event otherMessage(77, 0, reinterpret_cast<intptr_t>(&record));

    record.nmhdr.hwndFrom = other->GetView()->GetWidget();
    EXPECT_FALSE(editor->GetView()->HandleNotifyEvent(&notify));
    EXPECT_FALSE(editor->GetView()->HandleNotifyEvent(&empty));
    EXPECT_FALSE(editor->GetView()->HandleNotifyEvent(nullptr));
    // With the right sender set, the message number 77 is the only reason left to refuse.
    record.nmhdr.hwndFrom = editor->GetView()->GetWidget();
    EXPECT_FALSE(editor->GetView()->HandleNotifyEvent(&otherMessage));
    EXPECT_TRUE(editor->seen.empty());
    EXPECT_TRUE(editor->UI_HandleOSEvent(&notify));
    // Only the last event got through: code 2018 is kind 17, 2018 minus 2001.
    EXPECT_EQ(editor->seen, (std::vector<std::pair<std::string, int32_t>>{{"other", 17}}));
}

}
}
