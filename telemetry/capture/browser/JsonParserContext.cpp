// The stack of parser targets of one JSON parser: every parser event goes to the target on top.
#include "telemetry/capture/browser/JsonParserContext.h"

namespace telemetry {

JsonParserContext::~JsonParserContext()
{
    for (const Entry& entry : stack_)
        if (entry.owned)
            delete entry.target;
}

void JsonParserContext::restart()
{
    // Popped one by one, innermost first, as a parse would have ended them.
    while (!stack_.empty())
        popTarget();
    nesting_ = 0;
    failure = nullptr;
}

void JsonParserContext::pushTarget(std::unique_ptr<IJsonParserTarget> target)
{
    stack_.reserve(stack_.size() + 1);
    stack_.push_back({target.release(), true});
    current_ = stack_.back().target;
}

void JsonParserContext::popTarget()
{
    if (stack_.empty())
        return;
    const Entry top = stack_.back();
    stack_.pop_back();
    current_ = stack_.empty() ? nullptr : stack_.back().target;
    if (top.owned)
        delete top.target;
}

}
