// A 3D standby collapser for tests: on flush, copies of the last command of each type in host memory.
#pragma once

#include "quelt3d/IThreeDCollapser.h"
#include "telemetry/threed/tests/support/FakeCommand3D.h"

#include <map>
#include <new>

namespace telemetry::testing {

// Remembers one payload size per command type and, on flush, builds a command for each type in
// memory obtained from the host, then hands it to that host.
class FakeThreeDCollapser final : public quelt3d::IThreeDCollapser {
public:
    explicit FakeThreeDCollapser(quelt3d::IThreeDCollapserHost& host) : host_(host) {}

    void addCommand(quelt3d::commands::Command3D* command) override
    {
        ++added;
        // Only type and size are kept, so the command isn't needed after this call; a later one of
        // the same type overwrites the size.
        latest_[command->getType()] = command->getDataSize();
    }

    void flush() override
    {
        // The map is ordered, so commands arrive by ascending type, not in the order they were
        // added.
        for (const auto& [type, dataSize] : latest_) {
            void* memory = host_.allocate(sizeof(FakeCommand3D), quelt3d::IThreeDCollapserHost::commandMemory);
            host_.receiveCommand(new (memory) FakeCommand3D(type, dataSize));
        }
    }

    std::uint64_t reportMemory(std::ostream* out) override
    {
        if (out)
            *out << "FakeThreeDCollapser: " << latest_.size() << " kept\n";
        return latest_.size() * sizeof(FakeCommand3D);
    }

    int added = 0;

private:
    quelt3d::IThreeDCollapserHost& host_;
    std::map<quelt3d::commands::CommandType, std::int32_t> latest_;
};

}
