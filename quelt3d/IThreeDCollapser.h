// The collapser of 3D standby and the host it hands its collapsed commands to.
#pragma once

#include "quelt3d/commands/Command3D.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace quelt3d {

// Implemented by the collapser's caller.
class IThreeDCollapserHost {
public:
    virtual ~IThreeDCollapserHost() = default;

    enum MemoryKind : std::int32_t {
        commandMemory = 0,  // a command object or constant data
        vertexMemory = 1,
        indexMemory = 2,
        textureMemory = 3,
        programMemory = 4,
    };

    // Takes a command allocated through `allocate`.
    virtual void receiveCommand(commands::Command3D* command) = 0;
    // Memory that lives as long as the host's run.
    virtual void* allocate(std::uint64_t bytes, std::int32_t kind) = 0;
};

// Keeps only what rebuilds the final resource and render state of a command stream, and hands that
// back to its host as commands.
class IThreeDCollapser {
public:
    // A collapser whose replay context checks as the player `version` does (truncated toward zero).
    static std::unique_ptr<IThreeDCollapser> create(double version, IThreeDCollapserHost& host);

    virtual ~IThreeDCollapser() = default;
    // The command stays the caller's; the collapser copies what it keeps.
    virtual void addCommand(commands::Command3D* command) = 0;
    // Hands the collapsed sequence to the host; called once, when standby ends.
    virtual void flush() = 0;
    // Memory in use; with a stream, also writes the statistics as text.
    virtual std::uint64_t reportMemory(std::ostream* out) = 0;
};

}
