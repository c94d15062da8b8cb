// The target of any JSON object: keeps the last key, walks nested objects and ends with its own object.
#include "telemetry/capture/browser/MapParserTarget.h"

#include "telemetry/capture/browser/MyContext.h"

#include <memory>

namespace telemetry {

void MapParserTarget::mapKey(std::string_view key)
{
    lastKey_ = context_.intern(key);
}

void MapParserTarget::startMap()
{
    context_.pushTarget(std::make_unique<MapParserTarget>(context_));
}

void MapParserTarget::endMap()
{
    context_.popTarget();
}

}
