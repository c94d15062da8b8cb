// Keys of the layout's property list. Rectangles are lists of four whole numbers: left, top, width, height.
#include "toolkit/qelworkspace/workspace/WorkspaceState.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qelworkspace::workspace {

using qelcore::proplist::PropList;
using qelcore::utility::UTF16to8;
using qelcore::utility::UTF8to16;

namespace {

// Turns the main window's layout into a property list and back. Saving walks the tree from the
// root, writes a nested list for each splitter and frame, and collects the visible panels with the
// sublists their state goes into. Loading has two stages: TreeReader builds the nodes and notes
// which tabs each frame wants, then the root goes into the window and makePanels fills the frames.
// The notes point into the source list, so that list must stay unchanged until the panels are
// made.
const char* const kVersionKey = "QEL_Wrkspce";
const char16_t* const kVersion = u"1.2";
const char* const kWindowKey = "TopLevelFrame-0";
const char* const kInstanceKey = "WSInstanceData";
// Reading recurses once for each level of splitters, so this bounds the stack a layout can use.
// The root is depth 0; a part at depth 64 is still read, one at 65 fails the load.
constexpr int kDeepestTree = 64;
// A layout holds no more frames, and no more tabs shown or closed, than these.
constexpr size_t kMostFrames = 1024;
constexpr size_t kMostTabs = 4096;
// Saved coordinates are kept within this distance of the origin, so that no edge of a window overflows.
constexpr int32_t kFarthest = 1 << 20;
// A restored window is no smaller than this, unless the work area is.
constexpr int32_t kLeastWindowWidth = 200;
constexpr int32_t kLeastWindowHeight = 150;

struct EdgeKeys {
    const char* has;
    const char* type;
};
// By insertion type: top, left, bottom, right.
const EdgeKeys kEdgeKeys[kStaticInsertionTypes] = {
    {"HasToolBar", "ToolBarTabType"}, {"HasLeftBar", "LeftBarTabType"},
    {"HasStatBar", "StatBarTabType"}, {"HasRightBar", "RightBarTabType"}};

std::string indexed(const char* key, size_t index) { return key + std::to_string(index); }

PropList::StringList numbers(std::initializer_list<int32_t> values)
{
    PropList::StringList list;
    for (const int32_t value : values)
        list.push_back(UTF8to16(std::to_string(value)));
    return list;
}

void setRect(PropList& list, const std::string& key, const Rect32& rect)
{
    list.SetStringListValue(key, numbers({rect.left, rect.top, rect.width, rect.height}));
}

// The whole text must be one decimal number that fits: 12 and -5 pass, while 12px, +3, an empty
// text or a number beyond 32 bits fails. On failure value may already have changed, as 12px leaves
// 12 in it, so callers must not use it then.
bool toNumber(const std::u16string& text, int32_t& value)
{
    const std::string narrow = UTF16to8(text);
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return error == std::errc() && end == narrow.data() + narrow.size();
}

bool getRect(const PropList& list, const std::string& key, Rect32& rect)
{
    PropList::StringList values;
    int32_t parts[4];
    if (!list.GetStringListValue(key, values) || values.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (!toNumber(values[i], parts[i]))
            return false;
    }
    if (parts[2] < 0 || parts[3] < 0)
        return false;
    // A saved left of -3000000 becomes -1048576 and a width of 3000000 becomes 1048576. An edge
    // then lies at most 2097152 from the origin, well inside int32_t.
    const auto near = [](int32_t value, int32_t least) { return std::clamp(value, least, kFarthest); };
    rect = Rect32(near(parts[0], -kFarthest), near(parts[1], -kFarthest), near(parts[2], 0), near(parts[3], 0));
    return true;
}

// A whole number from a float entry within 0 to limit - 1, else the fallback.
int32_t getIndex(const PropList& list, const std::string& key, int32_t limit, int32_t fallback)
{
    float value = 0;
    // The tests are negated so that a NaN, for which both comparisons are false, takes the
    // fallback too. They must come before the cast, which is undefined for a float outside the
    // integer's range. The cast drops the fraction: with limit 3, 2.9 gives 2, while 3 gives the
    // fallback.
    if (!list.GetFloatValue(key, value) || !(value >= 0) || !(value < static_cast<float>(limit)))
        return fallback;
    return static_cast<int32_t>(value);
}

// Saving: the layout is written whole first, noting each visible panel and the list its state goes into; the
// panels are told afterwards, so that what they do then (closing or opening panels) changes nothing being walked.

struct PanelToSave {
    // An owning handle, so the panel stays alive until its turn even if a panel told earlier makes
    // its frame drop it.
    TabPanelP panel;
    // Points into the list being written, so a sublist must keep its address while later ones are
    // added.
    PropList* state;
};

using PanelsToSave = std::vector<PanelToSave>;

// Entry i of both lists and the sublist HidTabState-i describe the same closed tab. ReadFrame
// matches them by that index, so the three must be written in step.
void saveHiddenTabs(const WorkspaceFrameBase& frame, PropList& record)
{
    PropList::StringList types;
    PropList::StringList places;
    for (size_t i = 0; i < frame.GetHiddenTabs().size(); ++i) {
        const HiddenTab& tab = frame.GetHiddenTabs()[i];
        types.push_back(UTF8to16(tab.type));
        places.push_back(UTF8to16(std::to_string(tab.place)));
        *record.NewSubList(indexed("HidTabState-", i)) = tab.state;
    }
    record.SetStringListValue("ReanimTabs", types);
    record.SetStringListValue("ReanimPlaces", places);
}

void saveFrame(const WorkspaceFrameBase& frame, PropList& holder, PanelsToSave& panels)
{
    // A frame without shown tabs is still written, with its closed ones, so that its place in the
    // tree is there again after loading.
    if (!frame.IsVisible())
        return saveHiddenTabs(frame, *holder.NewSubList("FrameProxy"));
    PropList& record = *holder.NewSubList("Frame");
    PropList::StringList types;
    for (size_t i = 0; i < frame.GetTabs().size(); ++i) {
        const TabPanelP& panel = frame.GetTabs()[i];
        types.push_back(UTF8to16(panel->GetTabType()));
        panels.push_back({panel, record.NewSubList(indexed("VisTabState-", i))});
    }
    // Type i belongs to the sublist VisTabState-i. The frame has at least one tab here, so the
    // current index written next is not -1.
    record.SetStringListValue("TabIDs", types);
    record.SetFloatValue("CurrTab", static_cast<float>(frame.GetCurrentTab()));
    record.SetBooleanValue("Vis", true);
    if (!frame.GetHiddenTabs().empty())
        saveHiddenTabs(frame, record);
}

// Goes down depth first, the first part before the second. Any node that is not a frame is taken
// for a splitter without a check, so a new kind of node would need its own branch before that.
void saveNode(LayoutNode* node, PropList& holder, PanelsToSave& panels)
{
    if (WorkspaceFrameBase* frame = node->AsFrame())
        return saveFrame(*frame, holder, panels);
    SplitterNode* splitter = node->AsSplitter();
    PropList& record = *holder.NewSubList("Splitter");
    record.SetBooleanValue("Orient", splitter->GetOrient());
    record.SetFloatValue("Place", static_cast<float>(splitter->GetPlace()));
    record.SetBooleanValue("Sub1Vis", splitter->GetPart(0)->IsVisible());
    record.SetBooleanValue("Sub2Vis", splitter->GetPart(1)->IsVisible());
    saveNode(splitter->GetPart(0), *record.NewSubList("Sub1"), panels);
    saveNode(splitter->GetPart(1), *record.NewSubList("Sub2"), panels);
}

void saveWindow(const TopLevelWindow& window, PropList& record, PanelsToSave& panels)
{
    // The flag is written for an empty edge as well, while the type is written only when there is
    // one. This loop adds nothing to panels, so an edge element is saved by its type alone.
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type) {
        const std::string& tabType = window.GetStaticElementType(type);
        record.SetBooleanValue(kEdgeKeys[type].has, !tabType.empty());
        if (!tabType.empty())
            record.SetStringValue(kEdgeKeys[type].type, UTF8to16(tabType));
    }
    setRect(record, "SzPos", window.GetBounds());
    PropList& state = *record.NewSubList("WinState");
    // Both entries repeat the bounds written as SzPos, and SzPos is the one LoadWorkspaceState
    // reads.
    setRect(state, "CurrState", window.GetBounds());
    setRect(state, "IdealState", window.GetBounds());
    if (window.GetRoot())
        saveNode(window.GetRoot(), record, panels);
}

void saveMonitors(PropList& record)
{
    const qelui::utility::OS_MonitorInfo monitors;
    record.SetFloatValue("NumMonitors", static_cast<float>(monitors.GetMonitorCount()));
    for (int32_t index = 0; index < monitors.GetMonitorCount(); ++index) {
        Rect32 rect;
        monitors.GetMonitorRect(index, rect);
        setRect(record, indexed("Monitor-", static_cast<size_t>(index)), rect);
    }
}

// Loading: the tree is read whole before anything changes; panels are made afterwards.

struct PendingTab {
    std::string type;
    // Null when the layout holds no state for the tab.
    const PropList* state;
};

struct PendingFrame {
    // Not owned: the frame belongs to the tree being read, and later to the window that takes the
    // root.
    WorkspaceFrameBase* frame;
    std::vector<PendingTab> tabs;
    // An index into tabs here, not into the frame's own tabs, since some types may get no panel.
    int32_t current;
};

// Builds the tree by recursion: Read picks the kind of node, ReadSplitter calls Read for both
// parts, and ReadFrame ends a branch. A failure passes null up through the levels and destroys the
// nodes already built. The pointers in frames then dangle, so frames may be used only when the
// outermost Read has returned a tree.
class TreeReader {
public:
    std::vector<PendingFrame> frames;
    std::string reason;

    std::unique_ptr<LayoutNode> Read(const PropList& holder, int depth)
    {
        if (depth > kDeepestTree)
            return Fail("splitters nested too deeply");
        // A holder with more than one of these sublists counts as a splitter first, then as a
        // frame, then as a proxy.
        if (const PropList* record = holder.GetSubList("Splitter"))
            return ReadSplitter(*record, depth);
        if (const PropList* record = holder.GetSubList("Frame"))
            return ReadFrame(*record, true);
        if (const PropList* record = holder.GetSubList("FrameProxy"))
            return ReadFrame(*record, false);
        return Fail("a part holds no splitter, frame or proxy");
    }

private:
    size_t tabs_ = 0;

    std::unique_ptr<LayoutNode> Fail(const std::string& why)
    {
        if (reason.empty())
            reason = why;
        return nullptr;
    }

    std::unique_ptr<LayoutNode> ReadSplitter(const PropList& record, int depth)
    {
        const PropList* first = record.GetSubList("Sub1");
        const PropList* second = record.GetSubList("Sub2");
        if (!first || !second)
            return Fail("a splitter lacks a part");
        std::unique_ptr<LayoutNode> one = Read(*first, depth + 1);
        // The second part is read only when the first succeeded, so the walk ends at the first
        // failure.
        std::unique_ptr<LayoutNode> two = one ? Read(*second, depth + 1) : nullptr;
        if (!two)
            return nullptr;
        bool orient = false;
        float place = 0.5f;
        record.GetBooleanValue("Orient", orient);
        record.GetFloatValue("Place", place);
        return std::make_unique<SplitterNode>(orient, place, std::move(one), std::move(two));
    }

    std::unique_ptr<LayoutNode> ReadFrame(const PropList& record, bool withTabs)
    {
        PropList::StringList types;
        PropList::StringList hidden;
        PropList::StringList places;
        if (withTabs)
            record.GetStringListValue("TabIDs", types);
        record.GetStringListValue("ReanimTabs", hidden);
        record.GetStringListValue("ReanimPlaces", places);
        // The count runs over the entire tree and is checked before this frame is built. This
        // frame is not in frames yet, hence the >= there: the 1024th frame passes and the 1025th
        // fails, just as 4096 tabs pass and 4097 fail.
        tabs_ += types.size() + hidden.size();
        if (frames.size() >= kMostFrames || tabs_ > kMostTabs)
            return Fail("too many frames or tabs");
        auto frame = std::make_unique<WorkspaceFrameBase>();
        PendingFrame pending{frame.get(), {}, 0};
        if (!types.empty()) {
            for (size_t i = 0; i < types.size(); ++i)
                pending.tabs.push_back({UTF16to8(types[i]), record.GetSubList(indexed("VisTabState-", i))});
            pending.current = getIndex(record, "CurrTab", static_cast<int32_t>(types.size()), 0);
        }
        for (size_t i = 0; i < hidden.size(); ++i) {
            HiddenTab tab{UTF16to8(hidden[i]), {}, -1};
            if (const PropList* state = record.GetSubList(indexed("HidTabState-", i)))
                tab.state = *state;
            // A place that is missing, unreadable or negative ends up as -1, which InsertTab takes
            // as the end. The reset is needed after a failed read, because toNumber may have left
            // a partial number behind.
            if (i < places.size() && (!toNumber(places[i], tab.place) || tab.place < 0))
                tab.place = -1;
            frame->AddHiddenTab(std::move(tab));
        }
        frames.push_back(std::move(pending));
        return frame;
    }
};

// A restored window keeps to the work area of the monitor it overlaps most, at least at the least size; one saved
// where no monitor is now comes to the primary one's top left.
Rect32 fitToWorkArea(const Rect32& bounds)
{
    const qelui::utility::OS_MonitorInfo areas(true);
    Rect32 area;
    if (!areas.GetMonitorRectFromRect(bounds, area) || area.IsEmpty())
        return bounds;
    // The least size is itself capped at the area, since clamp needs a low bound no higher than
    // its high one. In an area 1920 wide, a width of 100 becomes 200 and one of 2500 becomes 1920;
    // in an area 150 wide, each width becomes 150.
    const int32_t width = std::clamp(bounds.width, std::min(kLeastWindowWidth, area.width), area.width);
    const int32_t height = std::clamp(bounds.height, std::min(kLeastWindowHeight, area.height), area.height);
    if (area.Intersect(bounds).IsEmpty())
        return Rect32(area.left, area.top, width, height);
    // The size fits the area by now, so the upper bounds cannot fall below the lower ones. In an
    // area from 0 to 1920, a window 400 wide saved at left 1800 moves to 1520.
    return Rect32(std::clamp(bounds.left, area.left, area.Right() - width),
                  std::clamp(bounds.top, area.top, area.Bottom() - height), width, height);
}

// Panels told to load may ask for more; the frame stays, as no layout is loaded meanwhile.
void makePanels(Workspace& workspace, PendingFrame& pending)
{
    WorkspaceFrameBase& frame = *pending.frame;
    // Counts places in the frame, while pending.current counts saved tabs. If A, B and C were
    // saved with C in front and A gets no panel, pending.current is 2 but C stands at 1. When the
    // saved front tab gets no panel, this stays 0.
    int32_t current = 0;
    for (size_t i = 0; i < pending.tabs.size(); ++i) {
        const PendingTab& tab = pending.tabs[i];
        const TabPanelP panel = workspace.CreateTabPanel(tab.type, &frame);
        if (!panel) {
            // The saved index becomes the closed tab's place, so that it can come back near where
            // it was if its type can be made later.
            frame.AddHiddenTab({tab.type, tab.state ? *tab.state : PropList(), static_cast<int32_t>(i)});
            continue;
        }
        // The panel joins its frame before it gets its state, so it already has a frame when it is
        // told to load.
        frame.InsertTab(-1, panel);
        if (static_cast<int32_t>(i) == pending.current)
            current = frame.IndexOf(panel.get());
        if (tab.state) {
            // The panel gets a copy, so whatever it does to the list leaves the caller's layout as
            // it was.
            PropList state = *tab.state;
            panel->DoLoadStateData(&state);
        }
    }
    // Set after the loop, so that tabs opened or brought forward by panels as they load do not
    // decide which one is in front.
    frame.SetCurrentTab(current);
}

}

void SaveWorkspaceState(const Workspace& workspace, PropList& state)
{
    state.Clear();
    state.SetStringValue(kVersionKey, kVersion);
    state.SetStringValue("UserName", workspace.GetWorkspaceName());
    state.SetFloatValue("SerCfgMax", 1);
    saveMonitors(*state.NewSubList("MonitorInfo"));
    PanelsToSave panels;
    saveWindow(*workspace.GetMainTopLevelWindow(), *state.NewSubList(kWindowKey), panels);
    *state.NewSubList(kInstanceKey) = workspace.GetInstanceData();
    // Opened once the list is complete. While it lasts, CloseTab turns away a panel that asks for
    // a close from its own saving.
    const Workspace::PanelStateScope telling(workspace);
    for (const PanelToSave& entry : panels)
        entry.panel->DoSaveStateData(entry.state);
}

bool LoadWorkspaceState(Workspace& workspace, const PropList& state, std::string& reason)
{
    std::u16string version;
    // Finding the text at position 0 makes this a prefix test: 1.2 and 1.7 are accepted, 2.0 and
    // 10.1 are not.
    if (!state.GetStringValue(kVersionKey, version) || version.rfind(u"1.", 0) != 0) {
        reason = "not a workspace layout";
        return false;
    }
    const PropList* record = state.GetSubList(kWindowKey);
    if (!record) {
        reason = "no window in the layout";
        return false;
    }
    TreeReader reader;
    std::unique_ptr<LayoutNode> root;
    // A layout without a tree is accepted and gives the window a null root, matching what
    // saveWindow writes for a window without one. Only a tree that is there but cannot be read
    // fails the load.
    const bool hasTree = record->GetSubList("Splitter") || record->GetSubList("Frame") || record->GetSubList("FrameProxy");
    if (hasTree && !(root = reader.Read(*record, 0))) {
        reason = reader.reason;
        return false;
    }

    // From here on the workspace changes and nothing returns false, so any new check that can
    // refuse a layout belongs above.
    TopLevelWindow& window = *workspace.GetMainTopLevelWindow();
    window.SetRoot(std::move(root));
    for (int32_t type = 0; type < kStaticInsertionTypes; ++type) {
        bool has = false;
        std::u16string tabType;
        // An edge that is flagged but has no type saved is emptied, like one that is not flagged.
        if (record->GetBooleanValue(kEdgeKeys[type].has, has) && has && record->GetStringValue(kEdgeKeys[type].type, tabType))
            window.SetStaticElement(UTF16to8(tabType), type, false);
        else
            window.RemoveStaticElement(type, false);
    }
    {
        const Workspace::PanelStateScope telling(workspace);
        for (PendingFrame& pending : reader.frames)
            makePanels(workspace, pending);
    }
    std::u16string name;
    state.GetStringValue("UserName", name);
    workspace.SetWorkspaceName(name);
    const PropList* instance = state.GetSubList(kInstanceKey);
    // Without saved instance data an empty list replaces the old one, so that nothing from the
    // former layout is written with the next save.
    workspace.SetInstanceData(instance ? *instance : PropList());
    Rect32 bounds;
    // Missing or malformed bounds leave the window where it is. The layout comes after this step,
    // so that it works with the final size.
    if (getRect(*record, "SzPos", bounds))
        window.SetBounds(fitToWorkArea(bounds));
    window.Layout();
    return true;
}

}
