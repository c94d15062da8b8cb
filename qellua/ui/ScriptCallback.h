// A script function that a toolkit control calls back: held under a registry reference of the universe's main
// state by the function object the control keeps, and released with the last copy of it.
#pragma once

#include "qellua/ui/BoundFunction.h"

#include <memory>
#include <utility>

namespace qellua::ui {

class ScriptCallback {
public:
    // Takes a reference to the value on top of L's stack and pops it; calls run on L's main state, whichever
    // thread installed the function.
    explicit ScriptCallback(lua_State* L);

    // Pushes the function, then lets push(main) push its arguments (returning how many, at most two) and calls it
    // in protected mode without a message handler. When the call returned, read(main) sees its results on top of
    // the stack. A failed call ends there; the main state's stack is left as it was found; nothing while
    // callbacks are off.
    template <typename Push, typename Read>
    void Call(int results, Push&& push, Read&& read) const
    {
        CallBoundFunctionFor(reference_->function, kStackRoom, results, std::forward<Push>(push),
                             [&read](lua_State* main, bool succeeded) {
                                 if (succeeded)
                                     read(main);
                             });
    }

    // A call without arguments or results.
    void Call() const;

private:
    // The arguments, and what pushing a control takes.
    static constexpr int kStackRoom = 5;

    // The one owner of the registry reference.
    struct Reference {
        Reference(lua_State* main, int32_t reference) : function{main, reference} {}
        ~Reference();
        Reference(const Reference&) = delete;
        Reference& operator=(const Reference&) = delete;

        BoundFunction function;
    };

    std::shared_ptr<const Reference> reference_;
};

}
