// The base of the 3D call targets: one command per object, built in the builder's active arena.
#pragma once

#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/ThreeD_Command_ParserTarget.h"
#include "telemetry/threed/CommandArena.h"
#include "telemetry/threed/ThreeDNames.h"

#include <cstring>
#include <memory>
#include <new>

namespace telemetry {

template <class Command>
class ThreeDCommandTarget : public ThreeD_Command_ParserTarget {
public:
    ThreeDCommandTarget(std::shared_ptr<const ThreeDNames> names, uint32_t classNameId)
        : names_(std::move(names)), classNameId_(classNameId)
    {
    }

    // The command starts with every field zero and the call's defaults; the arena owns it.
    void begin() override
    {
        command_ = new (builder().getActiveCommandArena().allocate(sizeof(Command))) Command();
    }
    uint32_t classNameId() const override { return classNameId_; }
    quelt3d::commands::Command3D* getCommand() override { return command_; }

protected:
    const ThreeDNames::Members& members() const { return names_->members; }
    // Registered only with a dispatcher that feeds a builder.
    TelemetryDataBaseBuilder& builder() const { return *owner()->builder(); }

    // A copy of the bytes in the arena, owned by the arena like the command.
    std::uint8_t* copyToArena(const uint8_t* bytes, uint32_t length)
    {
        auto* copy = static_cast<std::uint8_t*>(builder().getActiveCommandArena().allocate(length));
        if (length)
            std::memcpy(copy, bytes, length);
        return copy;
    }

    Command* command_ = nullptr;

private:
    std::shared_ptr<const ThreeDNames> names_;
    uint32_t classNameId_;
};

}
