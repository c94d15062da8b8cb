// Builders write the same keys the workspace saves, so a built layout loads like a saved one.
#include "toolkit/qelworkspace/workspace/WorkspaceBuilder.h"

#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelworkspace/workspace/Workspace.h"

namespace qelworkspace::workspace {

using qelcore::proplist::PropList;

WorkspaceBuilder::WorkspaceBuilder(Workspace* workspace) : workspace_(workspace)
{
    state_.SetStringValue("QEL_Wrkspce", u"1.2");
}

// The counter numbers windows from 0 while SerCfgMax holds how many there are: the first call
// writes TopLevelFrame-0 and 1, the second TopLevelFrame-1 and 2.
void WorkspaceBuilder::AddWindow(const FrameBuilder& frame, const Rect32& bounds, const std::u16string& name)
{
    PropList& window = *state_.NewSubList("TopLevelFrame-" + std::to_string(windows_++));
    state_.SetFloatValue("SerCfgMax", static_cast<float>(windows_));
    window.SetStringValue("WinName", name);
    PropList::StringList position;
    // The order is left, top, width, height, each as decimal text: bounds at (10, 20) of 800 by
    // 600 become "10", "20", "800", "600".
    for (const int32_t value : {bounds.left, bounds.top, bounds.width, bounds.height})
        position.push_back(qelcore::utility::UTF8to16(std::to_string(value)));
    window.SetStringListValue("SzPos", position);
    PropList::StringList types;
    for (const std::string& type : frame.GetTabTypes())
        types.push_back(qelcore::utility::UTF8to16(type));
    // A frame without tab types is written as an empty FrameProxy record, with no tab keys at all.
    PropList& record = *window.NewSubList(types.empty() ? "FrameProxy" : "Frame");
    if (!types.empty()) {
        record.SetStringListValue("TabIDs", types);
        record.SetFloatValue("CurrTab", 0);
        record.SetBooleanValue("Vis", true);
    }
}

// The built state is only read, so it can be applied again; a refusal while panels save or load
// also comes back as false with a reason.
bool WorkspaceBuilder::Apply(std::string& reason) { return workspace_->LoadState(state_, reason); }

BuiltInWorkspaceProviderBase::~BuiltInWorkspaceProviderBase() = default;

}
