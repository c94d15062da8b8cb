// The exception that carries a script error, already logged and reported, through native code.
#pragma once

#include <exception>

namespace pelisca {

// Whoever catches it reports nothing more.
class LuaException : public std::exception {
};

}
