// Tool pictures come from the application's resources through the image cache; a missing picture shows none.
#include "toolkit/qelworkspace/sharedui/ToolPictureButton.h"

#include "toolkit/qelui/ui/UI_NodeManager.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <stdexcept>

namespace qelworkspace::sharedui {

// Ties a tool to a button that shows its picture and asks to become active when clicked. The
// button's supply function picks a picture by the state flags in each request, and a click runs
// the callback set with SetActivation.
Tool::~Tool() = default;

namespace {

std::shared_ptr<qelui::controls::ImageSupplyFunction> supplyFrom(const qelui::utility::ResourceManager* resources,
                                                                 qelui::utility::VellamImageResourceCache* images,
                                                                 const std::string& base)
{
    // The lambda copies the base name but only the pointers to the resources and the cache, so
    // both must live as long as the button can ask for pictures.
    return std::make_shared<qelui::controls::ImageSupplyFunction>([=](const qelui::controls::MessageT& message) {
        const auto* supply = dynamic_cast<const qelui::controls::UI_PictureSupplyMessage*>(&message);
        if (!supply || !resources || !images || base.empty())
            return;
        const uint8_t flags = supply->GetStateFlags();
        // Disabled is tested first, so a button that is both on and disabled gets the disabled
        // picture.
        const char* suffix = flags & qelui::controls::kPictureSupply_Disabled ? "_disabled"
                             : flags & qelui::controls::kPictureSupply_On    ? "_on"
                                                                             : "";
        // For base "pen" while on, "pen_on" is tried and then "pen"; a runtime_error from one name
        // moves on to the next, and after both no image is set.
        for (const std::string& name : {base + suffix, base}) {
            try {
                supply->SetImage(images->GetImage(*resources, qelui::ui::UI_NodeManager::Get()->GetOSDrawSupplier(), name, 0));
                return;
            } catch (const std::runtime_error&) {
            }
        }
    });
}

}

ToolPictureButton::ToolPictureButton(int32_t toolId, const ToolP& tool, const qelui::utility::ResourceManager* resources,
                                     qelui::utility::VellamImageResourceCache* images, bool showsName)
    : toolId_(toolId), tool_(tool)
{
    SetSpringLoaded(false);
    SetChangeFocusOnClick(false);
    if (showsName)
        UI_SetToolTip(tool->GetName());
    SetImageBaseName(tool->GetImageBaseName());
    SetImageSupplyFunction(supplyFrom(resources, images, tool->GetImageBaseName()));
}

ToolPictureButton::~ToolPictureButton() = default;

void ToolPictureButton::ActivateButton()
{
    // Without a callback the button just turns itself on, and no other button is turned off.
    if (activation_)
        activation_(this);
    else
        SetValue(1);
}

void ToolPictureButton::Clicked() { ActivateButton(); }

}
