// The About dialog over the node builder and the image cache.
#include "toolkit/qelui/dialogs/QELAboutDlog.h"

#include "toolkit/qelcore/utility/ConsoleLog.h"
#include "toolkit/qelcore/utility/Strings.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"
#include "toolkit/qelui/ui/UI_NodeBuilder.h"
#include "toolkit/qelui/utility/ResourceManager.h"

#include <algorithm>

namespace qelui::dialogs {

using ui::PointF;
using ui::RectF;
using ui::UI_Node;
using ui::UI_NodeP;

namespace {

// Builds a dialog from two named resources: a picture that fills it and a node tree laid over it.
// Both are loaded before the base dialog is constructed, because the size handed to the base
// constructor is worked out from them; the body then puts them into the container, the picture
// first. Either may be null after a failed load, and sizing, construction and lookup all allow for
// that. Lookups by id walk the layout alone, not the picture.
UI_NodeP loadLayout(const utility::ResourceManager& resources, const std::u16string& name)
{
    std::vector<uint8_t> bytes;
    const std::string file = qelcore::utility::UTF16to8(name);
    if (!resources.LoadResource(name, "xml", bytes)) {
        qelcore::utility::WriteConsoleLogLine("About dialog: no layout " + file);
        return nullptr;
    }
    qelcore::xml::XmlError error;
    UI_NodeP layout = ui::UI_NodeBuilder().BuildFromBytes(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file, error);
    if (!layout)
        qelcore::utility::WriteConsoleLogLine("About dialog: " + error.Text());
    return layout;
}

vellam::ImageP loadBackground(const utility::ResourceManager& resources, vellam::SupplierInterface* supplier,
                              const std::string& name)
{
    // An exception leaving here would end the dialog's construction, so a failed picture becomes a
    // null one and the layout can still be shown.
    try {
        return utility::VellamImageResourceCache().GetImage(resources, supplier, name, 0);
    } catch (const std::exception& error) {
        qelcore::utility::WriteConsoleLogLine(std::string("About dialog: ") + error.what());
        return nullptr;
    }
}

// A picture alone decides the size, even when the layout reaches beyond it. Without one the dialog
// extends to the layout's far edges, but is at least 100 by 60: an origin of (20, 10) and a layout
// of 300 by 40 give 320 by 60. With neither, it is 400 by 300.
PointF sizeOf(const vellam::ImageP& background, const UI_NodeP& layout, const PointF& origin)
{
    if (background)
        return PointF(static_cast<float>(background->GetWidth()), static_cast<float>(background->GetHeight()));
    if (layout) {
        const RectF bounds = layout->UI_GetLocalRectF();
        return PointF(std::max(origin.x + bounds.width, 100.0f), std::max(origin.y + bounds.height, 60.0f));
    }
    return PointF(400, 300);
}

}

UI_Node* FindNodeForID(UI_Node* root, const std::string& id)
{
    if (!root)
        return nullptr;
    // A stack of its own in place of recursion, so the depth of the tree does not use up the call
    // stack.
    std::vector<UI_Node*> pending{root};
    while (!pending.empty()) {
        UI_Node* node = pending.back();
        pending.pop_back();
        if (node->UI_GetNodeID() == id)
            return node;
        const size_t first = pending.size();
        for (auto child = node->ChildBegin(); child != node->ChildEnd(); ++child)
            pending.push_back(child->get());
        // The last node pushed is taken first, so the new children are turned round: A, B, C are
        // stored as C, B, A, and A comes next with its whole subtree before B. Without this, a
        // later sibling would win when two share an id.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return nullptr;
}

// Carries the loaded resources into the private constructor, which needs them twice: for the size
// in the base initialiser and for the content in the body.
struct QELAboutDlog::Parts {
    UI_NodeP layout;
    vellam::ImageP background;
};

QELAboutDlog::QELAboutDlog(const utility::ResourceManager& resources, const std::string& backgroundName,
                           const PointF& origin, const std::u16string& layoutName, vellam::SupplierInterface* supplier,
                           UI_Node* parent)
    : QELAboutDlog(Parts{loadLayout(resources, layoutName), loadBackground(resources, supplier, backgroundName)},
                   origin, supplier, parent)
{
}

QELAboutDlog::QELAboutDlog(Parts parts, const PointF& origin, vellam::SupplierInterface* supplier, UI_Node* parent)
    : UI_Dialog(supplier, u"", PointF(0, 0), sizeOf(parts.background, parts.layout, origin), true, parent, true, false,
                true, true, 0, 0),
      layout_(parts.layout)
{
    UI_Node* content = GetContainer();
    const RectF whole(0, 0, content->UI_GetLocalRectF().width, content->UI_GetLocalRectF().height);
    if (const vellam::ImageP background = parts.background) {
        boost::intrusive_ptr<controls::UI_StaticImage> picture(new controls::UI_StaticImage);
        // The image is captured by value, since the local variable and the parts are gone by the
        // time the picture asks for it later.
        picture->SetImageSupplyFunction(std::make_shared<controls::ImageSupplyFunction>([background](const auto& message) {
            static_cast<const controls::UI_PictureSupplyMessage&>(message).SetImage(background);
        }));
        picture->UI_SetLocalRectF(whole);
        content->ChildPushBack(picture);
    }
    if (layout_) {
        const RectF bounds = layout_->UI_GetLocalRectF();
        // Only the position changes; the layout keeps the size it was built with.
        layout_->UI_SetLocalRectF(RectF(origin.x, origin.y, bounds.width, bounds.height));
        content->ChildPushBack(layout_);
    }
}

QELAboutDlog::~QELAboutDlog() = default;

UI_Node* QELAboutDlog::GetNodeForID(const std::string& id) const { return FindNodeForID(layout_.get(), id); }

}
