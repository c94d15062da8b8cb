// The node factory: a fixed table of the bindings' own types, then the installed factories in order.
#include "qellua/ui/NodeFactory.h"

#include "qellua/ui/LuaMultiColumnTree.h"
#include "qellua/ui/LuaOverlaySubView.h"
#include "qellua/utility/ImageProvider.h"

#include "toolkit/qelui/controls/UI_PictureButton.h"
#include "toolkit/qelui/controls/UI_StaticImage.h"

#include <vector>

namespace qellua::ui {

namespace {

using qelui::ui::UI_NodeP;

std::vector<NodeFactoryFxn>& InstalledFactories()
{
    static std::vector<NodeFactoryFxn> factories;
    return factories;
}

template <typename Node>
UI_NodeP Make()
{
    return UI_NodeP(new Node());
}

// Pictures of the image provider, as the controls scripts make have them.
template <typename Control>
UI_NodeP MakeSupplied()
{
    const boost::intrusive_ptr<Control> control(new Control());
    control->SetImageSupplyFunction(uit::MakeImageSupplyFunction());
    return control;
}

struct OwnType {
    const char16_t* name;
    UI_NodeP (*make)();
};

const OwnType kOwnTypes[] = {
    {u"LuaMultiColumnTree", Make<LuaMultiColumnTree>},
    {u"LuaPictureButton", MakeSupplied<qelui::controls::UI_PictureButton>},
    {u"LuaStaticImage", MakeSupplied<qelui::controls::UI_StaticImage>},
    {u"LuaOverlaySubView", Make<LuaOverlaySubView>},
};

}

void InstallNodeFactoryFxn(const NodeFactoryFxn& factory) { InstalledFactories().push_back(factory); }

UI_NodeP MakeNodeOfType(const std::u16string& typeName)
{
    for (const OwnType& own : kOwnTypes)
        if (typeName == own.name)
            return own.make();
    // By index over copies: a factory may install another while it is asked.
    const std::vector<NodeFactoryFxn>& factories = InstalledFactories();
    for (size_t index = 0; index < factories.size(); ++index) {
        const NodeFactoryFxn factory = factories[index];
        if (UI_NodeP node = factory ? factory(typeName) : nullptr)
            return node;
    }
    return nullptr;
}

}
