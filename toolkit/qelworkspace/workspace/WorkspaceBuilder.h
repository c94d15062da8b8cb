// Built-in layouts: a provider names them and makes a builder for each, which writes the layout's property list
// (read from a resource, or one window around a frame) and applies it to the workspace.
#pragma once

#include "toolkit/qelcore/proplist/PropList.h"
#include "toolkit/qelworkspace/workspace/LayoutNode.h"

#include <memory>
#include <string>
#include <vector>

namespace qelworkspace::workspace {

class Workspace;

// A frame of a built layout: its tab types, the first in front; none makes an empty frame.
class FrameBuilder {
public:
    explicit FrameBuilder(std::vector<std::string> tabTypes = {}) : tabTypes_(std::move(tabTypes)) {}
    const std::vector<std::string>& GetTabTypes() const { return tabTypes_; }

private:
    std::vector<std::string> tabTypes_;
};

class WorkspaceBuilder {
public:
    explicit WorkspaceBuilder(Workspace* workspace);

    // The layout being built, in the form the workspace saves.
    qelcore::proplist::PropList& GetPropList() { return state_; }
    // A window with the frame as its whole tree.
    void AddWindow(const FrameBuilder& frame, const Rect32& bounds, const std::u16string& name);
    // Lays the built layout out in the workspace; false with the reason when it is no layout.
    bool Apply(std::string& reason);

private:
    Workspace* workspace_;
    qelcore::proplist::PropList state_;
    int32_t windows_ = 0;
};

class BuiltInWorkspaceProviderBase {
public:
    virtual ~BuiltInWorkspaceProviderBase();
    // Appends the names of the built-in layouts; the first is the default.
    virtual void GetWorkspaceNames(std::vector<std::u16string>& names) const = 0;
    virtual bool SupportsLocalizedWorkspaceNames() const { return false; }
    virtual void GetWorkspaceStringKeys(std::vector<std::string>& keys) const {}
    // The builder of the named layout, or null for a name the provider does not know.
    virtual std::unique_ptr<WorkspaceBuilder> BuildWorkspace(const std::u16string& name, Workspace* workspace) = 0;
};

}
