// The About dialog: a background picture the size of the dialog with a node archive laid over it.
#pragma once

#include "toolkit/qelui/ui/UI_Dialog.h"

#include <string>

namespace qelui::utility {
class ResourceManager;
}

namespace qelui::dialogs {

class QELAboutDlog : public ui::UI_Dialog {
public:
    // The background is the image resource of that name; the layout, the node archive resource of that name
    // ("xml"), is placed at the origin. A missing picture leaves the dialog the layout's size; a missing or broken
    // layout is logged and leaves the dialog without content.
    QELAboutDlog(const utility::ResourceManager& resources, const std::string& backgroundName,
                 const ui::PointF& origin, const std::u16string& layoutName, vellam::SupplierInterface* supplier,
                 ui::UI_Node* parent);
    ~QELAboutDlog() override;

    // The first node of the layout with the id, depth first, or null.
    ui::UI_Node* GetNodeForID(const std::string& id) const;

private:
    struct Parts;
    QELAboutDlog(Parts parts, const ui::PointF& origin, vellam::SupplierInterface* supplier, ui::UI_Node* parent);

    ui::UI_NodeP layout_;
};

// The first node below or at the root with the id, depth first.
ui::UI_Node* FindNodeForID(ui::UI_Node* root, const std::string& id);

}
