// The record of drawn strings: per node, its last paint's strings with their place in the drawing order.
#include "qellua/ui/DrawnStrings.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace qellua::ui::drawn {

namespace {

using qelui::ui::UI_Node;

// Collects strings while scripts paint and later returns them for a subtree. A PaintingNode puts
// its node on a stack, Record files each string under the node on top with the next order number,
// and DrawnUnder gathers the strings of the shown nodes and sorts them by that number. All of it
// shares the one State, so Record has an effect only between SetRecording(true) and
// SetRecording(false) and inside a PaintingNode's lifetime.
struct Recorded {
    uint64_t order;
    std::string text;
};

// Painting happens on the user interface thread only.
struct State {
    bool on = false;
    uint64_t next = 0;
    std::vector<const UI_Node*> painting;
    std::unordered_map<const UI_Node*, std::vector<Recorded>> strings;
};

State& state()
{
    static State instance;
    return instance;
}

// The shown nodes of the subtree: the record's keys are looked up, never followed (their nodes may be gone).
std::vector<const UI_Node*> shownNodes(const UI_Node& root)
{
    std::vector<const UI_Node*> shown;
    std::vector<const UI_Node*> pending{&root};
    while (!pending.empty()) {
        const UI_Node* node = pending.back();
        pending.pop_back();
        // A hidden node is dropped together with its whole subtree, since its children are never
        // queued.
        if (!node->UI_IsShown())
            continue;
        shown.push_back(node);
        for (auto child = node->ChildBegin(); child != node->ChildEnd(); ++child)
            pending.push_back(child->get());
    }
    return shown;
}

}

void SetRecording(bool on)
{
    State& r = state();
    r.on = on;
    // The painting stack stays as it is: PaintingNodes still alive pop their own entries later.
    // The order counter also runs on, as only the relative order matters.
    r.strings.clear();
}

bool IsRecording() { return state().on; }

// Remembers whether this object pushed its node, so that switching the recording during a paint
// cannot make the destructor pop an entry it never added.
PaintingNode::PaintingNode(const UI_Node& node) : active_(state().on)
{
    if (!active_)
        return;
    State& r = state();
    r.painting.push_back(&node);
    r.strings.erase(&node);
}

PaintingNode::~PaintingNode()
{
    if (active_ && !state().painting.empty())
        state().painting.pop_back();
}

void Record(const char* text, size_t length)
{
    State& r = state();
    if (!r.on || r.painting.empty())
        return;
    r.strings[r.painting.back()].push_back({r.next++, std::string(text, length)});
}

std::vector<DrawnString> DrawnUnder(const UI_Node& root)
{
    std::vector<std::pair<uint64_t, DrawnString>> found;
    const auto& strings = state().strings;
    for (const UI_Node* node : shownNodes(root)) {
        const auto entry = strings.find(node);
        if (entry == strings.end())
            continue;
        for (const Recorded& drawn : entry->second)
            found.push_back({drawn.order, {node, drawn.text}});
    }
    // Nodes are visited in tree order, not in drawing order. If a parent draws "a" (0), its child
    // "b" (1) and the parent "c" (2), found holds 0, 2, 1 and sorting restores a, b, c.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DrawnString> drawn;
    drawn.reserve(found.size());
    for (auto& entry : found)
        drawn.push_back(std::move(entry.second));
    return drawn;
}

}
