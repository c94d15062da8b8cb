// Base of every recorded 3D call: its number in the run and its stream time.
#pragma once

#include "quelt3d/commands/CommandType.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace quelt3d {
class ReplayContext;
}

namespace quelt3d::commands {

class Command3D {
public:
    virtual ~Command3D() = default;
    virtual void replay(ReplayContext& context) = 0;
    virtual CommandType getType() const = 0;
    // Writes the call as text: on one line, or in its detailed form.
    virtual void dump(std::ostream& out, bool detailed) const = 0;
    virtual std::int32_t getDataSize() const { return 0; }
    // Copy-constructs the command at `memory`, which holds objectSize() suitably aligned bytes; the
    // copy shares the buffers of its source.
    virtual Command3D* cloneInto(void* memory) const = 0;
    virtual std::size_t objectSize() const = 0;

    std::uint32_t commandId = 0;  // position in the run's command list; the first recorded is 1
    std::int64_t time = 0;        // stream time of the call in microseconds
};

}
