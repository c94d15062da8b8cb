// The program's one built-in layout: the resource "DefaultWorkspace" under the default workspace's name.
#pragma once

#include "toolkit/qelworkspace/workspace/WorkspaceBuilder.h"

#include <string>

namespace qelui::utility {
class ResourceManager;
}

namespace pelisca {

class BuiltInWorkspaceProvider : public qelworkspace::workspace::BuiltInWorkspaceProviderBase {
public:
    BuiltInWorkspaceProvider(const std::u16string& name, const qelui::utility::ResourceManager* resources);

    void GetWorkspaceNames(std::vector<std::u16string>& names) const override;
    // The provider's name gives the resource's layout; any other name, or no readable resource, one empty window
    // the size of monitor 0.
    std::unique_ptr<qelworkspace::workspace::WorkspaceBuilder> BuildWorkspace(
        const std::u16string& name, qelworkspace::workspace::Workspace* workspace) override;

private:
    std::u16string name_;
    const qelui::utility::ResourceManager* resources_;
};

}
