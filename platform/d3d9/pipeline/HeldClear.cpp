// A held whole clear: the surfaces it holds and its rows filled in bands.
#include "platform/d3d9/pipeline/HeldClear.h"

#include "platform/d3d9/ImageCopies.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/pipeline/DrawThreads.h"

#include <algorithm>

namespace d3d9sw {

namespace {

constexpr DWORD kDepthFlags = D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

}

HeldClear::HeldClear(Surface& target, Surface* depth, const ClearValues& values) : values_(values)
{
    if (values.flags & D3DCLEAR_TARGET) {
        colour_ = &target.image();
        held_.push_back(&target.bindingOwner());
    }
    // A depth surface that the flags do not name is neither cleared nor held.
    if (depth && (values.flags & kDepthFlags) != 0) {
        depthStencil_ = &depth->image();
        held_.push_back(&depth->bindingOwner());
    }
    // One binding is added for each entry of held_, and the destructor releases the same list, so
    // the two stay balanced.
    for (DeviceObject* object : held_)
        object->addBinding();
}

HeldClear::~HeldClear()
{
    for (DeviceObject* object : held_)
        object->releaseBinding();
}

std::uint32_t HeldClear::height() const
{
    // The taller image decides, so the shorter one's rows end sooner; clearRows cuts the bottom to
    // each image's own height.
    return std::max(colour_ ? colour_->height() : 0, depthStencil_ ? depthStencil_->height() : 0);
}

void HeldClear::clearRows(std::uint32_t top, std::uint32_t bottom, bool cached) const
{
    if (colour_)
        fillColour(*colour_, values_.colour, {top, std::min(bottom, colour_->height())}, cached);
    if (depthStencil_)
        fillDepthStencil(*depthStencil_, values_.flags, values_.z, values_.stencil,
                         {top, std::min(bottom, depthStencil_->height())}, cached);
}

void HeldClear::clearInBands(std::uint32_t top, std::uint32_t bottom) const
{
    // Tested first because the rows are unsigned: bottom - top would wrap to a huge count.
    if (top >= bottom)
        return;
    // Bands are counted from 0, so `top` is added back: rows 100 to 500 become bands 100 to 164,
    // 164 to 228 and so on.
    forRowBands(bottom - top, [&](std::uint32_t first, std::uint32_t end) { clearRows(top + first, top + end, false); });
}

}
