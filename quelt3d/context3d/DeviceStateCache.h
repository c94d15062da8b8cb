// The device state a Direct3D 9 render stage set last, so that a draw sets only what differs.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <bitset>
#include <cstdint>

namespace quelt3d::Context3D {

class DeviceStateCache {
public:
    static constexpr int samplers = 8;
    static constexpr std::uint32_t noSerial = 0;  // resource serials start at 1

    explicit DeviceStateCache(IDirect3DDevice9* device = nullptr) : device_(device) {}
    void setDevice(IDirect3DDevice9* device) { device_ = device; }

    // Each sets the value on the device unless it is the one set last.
    void renderState(D3DRENDERSTATETYPE state, DWORD value);
    void samplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);

    // Forgets everything but the program, the index buffer and the viewport.
    void forgetStates();
    // Forgets everything.
    void forgetAll();

    // Serials of what is bound; each returns whether `serial` differs from the last and remembers it.
    bool changeProgram(std::uint32_t serial) { return change(program_, serial); }
    bool changeIndexBuffer(std::uint32_t serial) { return change(indexBuffer_, serial); }
    bool changeTexture(int sampler, std::uint32_t serial) { return change(textures_[sampler], serial); }
    bool changeDeclaration(const void* declaration);
    bool changeScissor(const RECT& rectangle);
    void forgetProgram() { program_ = noSerial; }
    void forgetScissor() { scissorKnown_ = false; }

private:
    static constexpr int renderStates = 256;
    static constexpr int samplerStates = 14;

    static bool change(std::uint32_t& cached, std::uint32_t serial);

    IDirect3DDevice9* device_;
    DWORD renderValues_[renderStates] = {};
    std::bitset<renderStates> renderKnown_;
    DWORD samplerValues_[samplers][samplerStates] = {};
    std::bitset<samplers * samplerStates> samplerKnown_;
    std::uint32_t textures_[samplers] = {};
    std::uint32_t program_ = noSerial;
    std::uint32_t indexBuffer_ = noSerial;
    const void* declaration_ = nullptr;
    RECT scissor_{};
    bool scissorKnown_ = false;
};

}
