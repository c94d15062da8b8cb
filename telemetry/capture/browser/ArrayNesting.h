// Where a target stands among the arrays opened inside its own object, and under which key the outer one opened.
#pragma once

#include <cstdint>

namespace telemetry {

class ArrayNesting {
public:
    void open(uint32_t key)
    {
        if (depth_++ == 0)
            key_ = key;
    }
    // The key of the outer array when it is the one that closed, else 0.
    uint32_t close()
    {
        if (depth_ == 0)
            return 0;
        return --depth_ == 0 ? key_ : 0;
    }
    // Whether the parse stands directly inside the outer array and that array opened under `key`.
    bool directlyIn(uint32_t key) const { return depth_ == 1 && key_ == key; }
    bool inArray() const { return depth_ != 0; }

private:
    uint32_t depth_ = 0;
    uint32_t key_ = 0;
};

}
