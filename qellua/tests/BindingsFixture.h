// Tests of the bindings: an application with its resources and a universe whose state was started as the program
// starts it (logging, the library entry, the embedded-code loader with the library's folder on package.cpath).
#pragma once

#include "qellua/Qellua.h"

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
    ZtLuaUniverse* universe_ = nullptr;
};

}
