// The built-in layouts of the program.
#include "app/mainwindow/BuiltInWorkspaceProvider.h"

#include "app/mainwindow/ResourceText.h"

#include "toolkit/qelcore/proplist/PropListFile.h"
#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelui/utility/OS_MonitorInfo.h"

namespace pelisca {

using qelworkspace::workspace::WorkspaceBuilder;

// Offers one named layout and builds it from a JSON resource, with a single empty window as the
// fallback. The resource manager is kept as a plain pointer, so it must outlive the provider; null
// leads to the fallback.
BuiltInWorkspaceProvider::BuiltInWorkspaceProvider(const std::u16string& name,
                                                   const qelui::utility::ResourceManager* resources)
    : name_(name), resources_(resources)
{
}

void BuiltInWorkspaceProvider::GetWorkspaceNames(std::vector<std::u16string>& names) const { names.push_back(name_); }

std::unique_ptr<WorkspaceBuilder> BuiltInWorkspaceProvider::BuildWorkspace(const std::u16string& name,
                                                                           qelworkspace::workspace::Workspace* workspace)
{
    if (name == name_ && resources_) {
        // Reading fills this builder's property list directly. If it fails, the builder is dropped
        // with whatever it has taken in, and the fallback starts with a new one.
        auto builder = std::make_unique<WorkspaceBuilder>(workspace);
        const std::string text = LoadResourceText(resources_, u"DefaultWorkspace", "json");
        std::string reason;
        if (!text.empty() && qelcore::proplist::utils::ReadPropList(text, builder->GetPropList(), reason))
            return builder;
        // A missing resource was already logged by LoadResourceText.
        if (!text.empty())
            qelcore::utility::WriteConsoleLogLine("DefaultWorkspace: " + reason);
    }
    // Gives the window a usable size should the monitor call leave the rectangle as it is.
    qelcore::geom::Rect32 monitor(0, 0, 1024, 768);
    qelui::utility::OS_MonitorInfo().GetMonitorRect(0, monitor);
    auto builder = std::make_unique<WorkspaceBuilder>(workspace);
    builder->AddWindow(qelworkspace::workspace::FrameBuilder(), monitor, u"");
    return builder;
}

}
