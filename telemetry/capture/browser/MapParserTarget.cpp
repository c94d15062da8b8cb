// The target of any JSON object: keeps the last key, walks nested objects and ends with its own object.
#include "telemetry/capture/browser/MapParserTarget.h"

#include "telemetry/capture/browser/MyContext.h"

namespace telemetry {

void MapParserTarget::mapKey(std::string_view key)
{
    lastKey_ = context_.keyId(key);
}

void MapParserTarget::startMap()
{
    context_.unreadObject().enter();
}

void MapParserTarget::endMap()
{
    context_.popTarget();
}

void UnreadObjectTarget::enter()
{
    depth_ = 1;
    context_.pushSharedTarget(*this);
}

void UnreadObjectTarget::mapKey(std::string_view key)
{
    context_.skipKey(key);
}

void UnreadObjectTarget::endMap()
{
    if (--depth_ == 0)
        context_.popTarget();
}

}
