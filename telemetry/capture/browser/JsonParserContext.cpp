// The stack of parser targets of one JSON parser: every parser event goes to the target on top.
#include "telemetry/capture/browser/JsonParserContext.h"

namespace telemetry {

JsonParserContext::~JsonParserContext() = default;

void JsonParserContext::restart()
{
    // Popped one by one, innermost first, as a parse would have ended them.
    while (!stack_.empty())
        stack_.pop_back();
    nesting_ = 0;
    failure = nullptr;
}

void JsonParserContext::pushTarget(std::unique_ptr<IJsonParserTarget> target)
{
    stack_.push_back(std::move(target));
}

void JsonParserContext::popTarget()
{
    if (!stack_.empty())
        stack_.pop_back();
}

}
