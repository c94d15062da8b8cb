// Frames keep the front tab where it was when tabs come and go, and the nearest one when it goes itself.
#include "toolkit/qelworkspace/workspace/WorkspaceFrameBase.h"

#include <algorithm>

namespace qelworkspace::workspace {

// Edits a frame's two lists, the shown tabs and the closed ones, while keeping current_ an index
// into the shown list, or 0 when that list is empty. Inserting and removing also set and clear the
// panel's frame_ back pointer; the destructor clears it too, because a panel held elsewhere can
// outlive its frame.
WorkspaceFrameBase::~WorkspaceFrameBase()
{
    for (const TabPanelP& panel : tabs_)
        panel->frame_ = nullptr;
}

int32_t WorkspaceFrameBase::IndexOf(const TabPanel* panel) const
{
    const auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const TabPanelP& tab) { return tab.get() == panel; });
    return found == tabs_.end() ? -1 : static_cast<int32_t>(found - tabs_.begin());
}

void WorkspaceFrameBase::InsertTab(int32_t place, const TabPanelP& panel)
{
    const size_t at = place < 0 ? tabs_.size() : std::min(static_cast<size_t>(place), tabs_.size());
    // A tab put at or before the front one pushes it right: with current_ 1, an insert at 0 or 1
    // makes it 2, and an insert at 2 leaves it.
    if (!tabs_.empty() && at <= static_cast<size_t>(current_))
        ++current_;
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(at), panel);
    panel->frame_ = this;
}

TabPanelP WorkspaceFrameBase::RemoveTab(TabPanel* panel)
{
    const int32_t index = IndexOf(panel);
    if (index < 0)
        return nullptr;
    TabPanelP removed = tabs_[static_cast<size_t>(index)];
    tabs_.erase(tabs_.begin() + index);
    // With three tabs and current_ 2, removing index 0 or 2 gives 1. With current_ 1, removing
    // index 1 leaves 1, which is now the former third tab.
    if (index < current_ || current_ >= static_cast<int32_t>(tabs_.size()))
        current_ = std::max(current_ - 1, 0);
    removed->frame_ = nullptr;
    return removed;
}

void WorkspaceFrameBase::SetCurrentTab(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(tabs_.size()))
        current_ = index;
}

bool WorkspaceFrameBase::TakeHiddenTab(const std::string& type, HiddenTab& tab)
{
    const auto found = std::find_if(hidden_.begin(), hidden_.end(), [&](const HiddenTab& hidden) { return hidden.type == type; });
    if (found == hidden_.end())
        return false;
    tab = std::move(*found);
    hidden_.erase(found);
    return true;
}

bool WorkspaceFrameBase::HasHiddenTab(const std::string& type) const
{
    return std::any_of(hidden_.begin(), hidden_.end(), [&](const HiddenTab& hidden) { return hidden.type == type; });
}

}
