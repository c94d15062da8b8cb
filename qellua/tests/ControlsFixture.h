// Tests of the control userdata: the bindings' state with the controls module required as "qc".
#pragma once

#include "qellua/tests/BindingsFixture.h"

#include "qellua/ui/ControlUserData.h"

#include <cstddef>
#include <string>

namespace qellua_tests {

// A script that makes the control "c" and acts on it, and what an expression then reads.
struct ScriptCase {
    const char* name;
    const char* script;
    const char* expression;
    const char* expected;
};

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

    template <size_t Count>
    void CheckScriptCases(const ScriptCase (&cases)[Count])
    {
        for (const ScriptCase& test : cases) {
            SCOPED_TRACE(test.name);
            Run(test.script);
            EXPECT_EQ(Eval(test.expression), test.expected);
        }
    }
};

}
