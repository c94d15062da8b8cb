// Tests of the control userdata: the bindings' state with the controls module required as "qc".
#pragma once

#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/ControlUserData.h"

#include <string>

namespace qellua_tests {

class ControlsTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("qc = require 'qellua.qelcontrols'");
    }

    // The toolkit control behind the script's global.
    template <typename Control>
    Control* ControlOf(const std::string& global)
    {
        lua_getglobal(L, global.c_str());
        qellua::ui::LuaControlWrapperBase* wrapper = qellua::ui::GetControlUserData(L, -1);
        lua_pop(L, 1);
        return wrapper ? dynamic_cast<Control*>(wrapper->GetNode().get()) : nullptr;
    }
};

}
