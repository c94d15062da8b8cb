// The methods of section views: the label and header, the opened state and its script callbacks, the content and
// custom label views.
#include "qellua/ui/MethodTables.h"

#include "qellua/ui/FlagMethods.h"
#include "qellua/ui/ScriptCallback.h"
#include "qellua/ui/TextArguments.h"
#include "qellua/ui/WrapperFactory.h"

#include "toolkit/qelui/controls/UI_SectionView.h"

#include <memory>
#include <utility>

namespace qellua::ui {

namespace {

using qelui::controls::UI_SectionView;

template <typename Body>
int SectionMethod(lua_State* L, Body&& body)
{
    return ControlMethod<UI_SectionView>(L, std::forward<Body>(body));
}

template <qelui::ui::UI_SubView* (UI_SectionView::*Get)() const>
int PushView(lua_State* L)
{
    return SectionMethod(L, [L](UI_SectionView& section) {
        return LuaControlWrapperFactory(qelui::ui::UI_NodeP((section.*Get)()), L) ? 1 : 0;
    });
}

int SetLabel(lua_State* L)
{
    return SectionMethod(L, [L](UI_SectionView& section) {
        section.SetLabel(CheckText(L, 2));
        return 0;
    });
}

// Gradient headers are not drawn: the setter takes anything, the getter answers nothing.
int AcceptAnything(lua_State* L)
{
    return SectionMethod(L, [](UI_SectionView&) { return 0; });
}

int SetHeaderHeight(lua_State* L)
{
    return SectionMethod(L, [L](UI_SectionView& section) {
        section.SetHeaderHeight(static_cast<float>(luaL_checknumber(L, 2)));
        return 0;
    });
}

int GetHeaderHeight(lua_State* L)
{
    return SectionMethod(L, [L](UI_SectionView& section) {
        lua_pushnumber(L, section.GetHeaderHeight());
        return 1;
    });
}

int SetDrawPolicy(lua_State* L)
{
    return SectionMethod(L, [L](UI_SectionView& section) {
        section.SetDrawPolicy(static_cast<uint8_t>(CheckInteger<int64_t>(L, 2) & 0xFF));
        return 0;
    });
}

// Callbacks accumulate. Each call gets a new userdata of the section. Unlike the other methods, a self that is not
// a section (or no longer holds one) gives no result rather than an error.
int AddOpenedStateChangedCallback(lua_State* L)
{
    LuaControlWrapperBase* wrapper = FindControlUserData(L, 1);
    const qelui::ui::UI_NodeP node = wrapper ? wrapper->GetNode() : qelui::ui::UI_NodeP();
    auto* section = dynamic_cast<UI_SectionView*>(node.get());
    if (!section)
        return 0;
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const ScriptCallback callback(L);
    section->AddOpenedStateChangedCallback(
        std::make_shared<UI_SectionView::OpenedStateChangedFunction>([callback](UI_SectionView* changed) {
            const auto push = [changed](lua_State* main) {
                PushWrapper<LuaUI_SectionViewWrapper>(main, qelui::ui::UI_NodeP(changed));
                return 1;
            };
            callback.Call(0, push, [](lua_State*) {});
        }));
    return 0;
}

}

const luaL_Reg sectionViewMethods[] = {
    {"GetContentView", PushView<&UI_SectionView::GetContentView>},
    {"SetLabel", SetLabel},
    {"SetOpened", SetFlagMethod<UI_SectionView, &UI_SectionView::SetOpened>},
    {"GetOpened", GetFlagMethod<UI_SectionView, &UI_SectionView::GetOpened>},
    {"SetDrawGradientHeader", AcceptAnything},
    {"GetDrawGradientHeader", AcceptAnything},
    {"SetHeaderHeight", SetHeaderHeight},
    {"GetHeaderHeight", GetHeaderHeight},
    {"SetShowCustomLabelView", SetFlagMethod<UI_SectionView, &UI_SectionView::SetShowCustomLabelView>},
    {"IsCustomLabelViewShown", GetFlagMethod<UI_SectionView, &UI_SectionView::IsCustomLabelViewShown>},
    {"GetCustomLabelView", PushView<&UI_SectionView::GetCustomLabelView>},
    {"SetDrawPolicy", SetDrawPolicy},
    {"AddOpenedStateChangedCallback", AddOpenedStateChangedCallback},
    {nullptr, nullptr},
};

}
