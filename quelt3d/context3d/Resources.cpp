// Resource lifetime and the texture bases.
#include "quelt3d/context3d/Resources.h"

#include "quelt3d/context3d/RenderStage.h"

namespace quelt3d::Context3D {

// Ties a resource's life to its stage: construction takes a serial and registers it, and the
// destructor returns its accounted bytes and unregisters it, unless detach has already cleared the
// stage pointer.
Resource::Resource(RenderStage& stage) : serial_(stage.nextSerial()), stage_(&stage)
{
    stage.trackResource(this);
}

Resource::~Resource()
{
    if (!stage_)
        return;
    // The kind stays -1 until setAccounting is called, so a resource with no recorded memory gives
    // none back.
    if (accountedKind_ >= 0)
        stage_->releaseResource(accountedKind_, accountedBytes_);
    stage_->untrackResource(this);
}

void Resource::release()
{
    if (--references_ == 0)
        delete this;
}

void Resource::renewSerial()
{
    if (stage_)
        serial_ = stage_->nextSerial();
}

void Resource::setAccounting(int kind, std::uint64_t bytes)
{
    accountedKind_ = kind;
    accountedBytes_ = bytes;
}

BaseTexture::BaseTexture(RenderStage& stage, std::int32_t format, std::int32_t width, std::int32_t height,
    std::uint32_t streamingLevels)
    : Resource(stage),
      usedFormat_(format),
      recordedFormat_(format),
      streamingLevels_(streamingLevels),
      width_(width),
      height_(height)
{
}

bool BaseTexture::hasSizeAndFormat() const
{
    return width_ != 0 && height_ != 0 && usedFormat_ >= 1 && usedFormat_ <= 15;
}

}
