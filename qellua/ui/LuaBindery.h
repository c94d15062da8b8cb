// Script functions bound to operation names, for the native objects that call scripts back by name.
#pragma once

#include "kernel/Tessivar.h"

#include <map>
#include <string>

namespace qellua::utility {

class LuaBindery {
public:
    // Bound functions are called on the main state of L's universe.
    explicit LuaBindery(lua_State* L);
    // Releases every bound function while the toolkit's callbacks are on.
    virtual ~LuaBindery();
    LuaBindery(const LuaBindery&) = delete;
    LuaBindery& operator=(const LuaBindery&) = delete;

    // The script method BindQelOperation(self, name, function): binds the value on top of the stack (the function
    // when it is the last argument) under the name, releasing the function bound before. No results.
    void BindOperation(lua_State* L);
    // Pushes the function bound under the name on the main state; false, nothing pushed, when none is.
    bool FindOperation(const std::string& name) const;
    lua_State* GetMainState() const { return mainState_; }

private:
    lua_State* mainState_;
    std::map<std::string, int> operations_;
};

}
