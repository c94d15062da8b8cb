// A recorded 3D command for tests: any type, a payload size, a one-line text form.
#pragma once

#include "quelt3d/commands/Command3D.h"

#include <new>

namespace telemetry::testing {

// Carries a type and a payload size chosen by the test and reports them back through the command
// interface; replaying it has no effect.
class FakeCommand3D final : public quelt3d::commands::Command3D {
public:
    explicit FakeCommand3D(quelt3d::commands::CommandType type, std::int32_t dataSize = 0)
        : type_(type), dataSize_(dataSize)
    {
    }

    void replay(quelt3d::ReplayContext&) override {}
    // Builds the copy in the caller's memory, which must be suitably aligned and hold at least
    // objectSize() bytes; nothing is allocated here.
    Command3D* cloneInto(void* memory) const override { return new (memory) FakeCommand3D(*this); }
    std::size_t objectSize() const override { return sizeof(FakeCommand3D); }
    quelt3d::commands::CommandType getType() const override { return type_; }
    void dump(std::ostream& out, bool detailed) const override
    {
        out << "command " << static_cast<int>(type_) << " #" << commandId << " @" << time;
        if (detailed)
            out << " data " << dataSize_;
    }
    std::int32_t getDataSize() const override { return dataSize_; }

private:
    quelt3d::commands::CommandType type_;
    std::int32_t dataSize_;
};

}
