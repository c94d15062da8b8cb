// The image provider's names, fallbacks and look-ups.
#include "qellua/utility/ImageProvider.h"

#include "qellua/ui/CheckedNodeCast.h"

#include "toolkit/kirn/app/App.h"
#include "toolkit/kirn/workspace/Workspace.h"
#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>

namespace qellua::uit {

namespace {

namespace controls = qelui::controls;

// The image file type asked of the cache.
constexpr int32_t kImageFileType = 1;
// The GetIconType value for which SupplyPictureVariant asks for names with the "_D" suffix.
constexpr int32_t kDarkIconType = 1;

// The control's image base name, or null for a control without one.
const std::string* BaseNameOf(const controls::UI_ControlView* control)
{
    // Each result points at the string the control's getter refers to, not at a copy, so it must
    // not be used after the control is gone. A null control fails the three casts and gives null.
    if (const auto* button = dynamic_cast<const controls::UI_PictureButton*>(control))
        return &button->GetImageBaseName();
    if (const auto* button = dynamic_cast<const controls::UI_PictureTextButton*>(control))
        return &button->GetImageBaseName();
    if (const auto* image = dynamic_cast<const controls::UI_StaticImage*>(control))
        return &image->GetImageName();
    return nullptr;
}

const char* StateSuffix(uint8_t flags, bool useRollover)
{
    // The tests run in order of precedence: a control that is disabled and on, flags 5, gets "_N",
    // and one that is on and rolled over, flags 3, gets "_P".
    if (flags & controls::kPictureSupply_Disabled)
        return "_N";
    if (flags & controls::kPictureSupply_On)
        return "_P";
    if (useRollover && (flags & controls::kPictureSupply_Over))
        return "_R";
    return "_N";
}

}

ImageProvider& ImageProvider::GetInstance()
{
    static ImageProvider instance;
    return instance;
}

ImageProvider::~ImageProvider() = default;

// For "Play", flag 1 and dark icons the list is Play_P_D, Play_R_D, Play_N_D, Play_N, Play. With
// flags 0 and no dark icons three of the additions give Play_N, of which one is kept, leaving
// Play_N and Play.
std::vector<std::string> CandidateImageNames(const std::string& base, uint8_t stateFlags, bool darkIcons,
                                             bool useRollover)
{
    const std::string theme = darkIcons ? "_D" : "";
    std::vector<std::string> names;
    const auto add = [&names](std::string name) {
        // A repeated name keeps its first place, so one that failed to load is not asked for
        // again.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    add(base + StateSuffix(stateFlags, useRollover) + theme);
    if (stateFlags & controls::kPictureSupply_On)
        add(base + "_R" + theme);
    add(base + "_N" + theme);
    add(base + "_N");
    add(base);
    return names;
}

void ImageProvider::SupplyPicture(const controls::UI_PictureSupplyMessage& message) const
{
    SupplyPictureVariant(message, true, true);
}

void ImageProvider::SupplyPictureVariant(const controls::UI_PictureSupplyMessage& message, bool useIconType,
                                         bool useRollover) const
{
    const std::string* base = BaseNameOf(message.GetControl());
    if (!base || base->empty())
        return;
    const bool darkIcons = useIconType && controls::GetIconType() == kDarkIconType;
    for (const std::string& name : CandidateImageNames(*base, message.GetStateFlags(), darkIcons, useRollover)) {
        // Stops at the first name that loads; when none does, no image is set on the message.
        if (const qelui::vellam::ImageP image = LoadImage(name)) {
            message.SetImage(image);
            return;
        }
    }
}

qelui::vellam::ImageP ImageProvider::LoadImage(const std::string& name)
{
    kirn::app::App* app = kirn::app::App::GetApp();
    // The cache and the resource manager are dereferenced below, so both must exist; the workspace
    // may be missing, in which case a null supplier is passed on.
    if (!app || !app->GetAppResourceManager() || !app->GetVellamImageCache())
        return nullptr;
    kirn::workspace::Workspace* workspace = app->GetWorkspace();
    qelui::vellam::SupplierInterface* supplier = workspace ? workspace->GetDrawSupplier() : nullptr;
    // Turning a failure into null lets SupplyPictureVariant go on to the next name; an exception
    // escaping here would end the search at a missing "_D" image although a plain one may exist.
    try {
        return app->GetVellamImageCache()->GetImage(*app->GetAppResourceManager(), supplier, name, kImageFileType);
    } catch (...) {
        // A missing or undecodable resource: none.
        return nullptr;
    }
}

std::shared_ptr<controls::ImageSupplyFunction> MakeImageSupplyFunction()
{
    return std::make_shared<controls::ImageSupplyFunction>([](const controls::MessageT& message) {
        const auto* request = dynamic_cast<const controls::UI_PictureSupplyMessage*>(&message);
        if (!request)
            qelcore::config::ThrowError(1, ui::kInvalidTypeConversion, 105, 21, true);
        ImageProvider::GetInstance().SupplyPicture(*request);
    });
}

}
