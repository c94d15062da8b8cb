// Tests of the bindings: an application with its resources and a script state opened as the program opens it.
#pragma once

#include "qellua/Qellua.h"
#include "qellua/ScriptState.h"

#include "toolkit/kirn/app/App.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qellua_tests {

class BindingsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the chunk; its error message fails the test.
    void Run(const std::string& chunk);
    // The chunk's error message, or "" when it ran.
    std::string Error(const std::string& chunk);
    // The chunk's one result as text (tostring).
    std::string Eval(const std::string& expression);
    void AddModule(const std::u16string& name, const std::string& bytes);
    // Calls the function in a protected call with the value of the expression as argument 1; "" or the error
    // message.
    std::string CallWith(const std::string& expression, const std::function<void(lua_State*)>& function);

    lua_State* L = nullptr;
    std::unique_ptr<kirn::app::App> app_;

private:
    qellua::ScriptState opened_;
};

}
