// The device state last set by a render stage.
#include "quelt3d/context3d/DeviceStateCache.h"

namespace quelt3d::Context3D {

// Forwards render and sampler states to the device only when they differ from the last value sent.
// For other bindings it just records the new value and reports whether it changed, without calling
// the device. If the device state is altered by other means, the matching forget method must run
// first, or a needed call is skipped.
void DeviceStateCache::renderState(D3DRENDERSTATETYPE state, DWORD value)
{
    const bool cacheable = state < renderStates;
    if (cacheable && renderKnown_[state] && renderValues_[state] == value)
        return;
    device_->SetRenderState(state, value);
    if (!cacheable)
        return;
    renderKnown_[state] = true;
    renderValues_[state] = value;
}

void DeviceStateCache::samplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    const bool cacheable = sampler < samplers && type < samplerStates;
    // Flattens sampler and type into one bit index; it is used only when both are in range.
    const std::size_t slot = sampler * samplerStates + type;
    if (cacheable && samplerKnown_[slot] && samplerValues_[sampler][type] == value)
        return;
    device_->SetSamplerState(sampler, type, value);
    if (!cacheable)
        return;
    samplerKnown_[slot] = true;
    samplerValues_[sampler][type] = value;
}

void DeviceStateCache::forgetStates()
{
    renderKnown_.reset();
    samplerKnown_.reset();
    for (std::uint32_t& texture : textures_)
        texture = noSerial;
    declaration_ = nullptr;
    scissorKnown_ = false;
}

void DeviceStateCache::forgetAll()
{
    forgetStates();
    program_ = noSerial;
    indexBuffer_ = noSerial;
}

bool DeviceStateCache::change(std::uint32_t& cached, std::uint32_t serial)
{
    // noSerial marks a forgotten entry, so asking for it counts as a change every time;
    // changeDeclaration() treats null likewise.
    if (cached == serial && serial != noSerial)
        return false;
    cached = serial;
    return true;
}

bool DeviceStateCache::changeDeclaration(const void* declaration)
{
    if (declaration_ == declaration && declaration)
        return false;
    declaration_ = declaration;
    return true;
}

bool DeviceStateCache::changeScissor(const RECT& rectangle)
{
    // A separate flag is needed because no rectangle value is reserved to mean unknown.
    if (scissorKnown_ && scissor_.left == rectangle.left && scissor_.top == rectangle.top
        && scissor_.right == rectangle.right && scissor_.bottom == rectangle.bottom)
        return false;
    scissor_ = rectangle;
    scissorKnown_ = true;
    return true;
}

}
