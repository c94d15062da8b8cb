// The targets of the profiler's messages: profile headers, the profile of a result, its nodes, and error answers.
#include "telemetry/capture/browser/ProfilerParserTargets.h"

#include "telemetry/capture/browser/JsonNumbers.h"

#include <memory>

namespace telemetry {

namespace {

// A plain walk of the object unless `pushed` was given a target.
void pushOrWalk(MyContext& context, std::unique_ptr<IJsonParserTarget> pushed)
{
    context.pushTarget(pushed ? std::move(pushed) : std::make_unique<MapParserTarget>(context));
}

}

void ResultParserTarget::startMap()
{
    std::unique_ptr<IJsonParserTarget> target;
    if (lastKey_ == context_.keys().profile)
        target = std::make_unique<ProfileResultParserTarget>(context_);
    pushOrWalk(context_, std::move(target));
}

void ProfileResultParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().idleTime)
        context_.setIdleTime(jsonDouble(text));
}

void ProfileResultParserTarget::startMap()
{
    std::unique_ptr<IJsonParserTarget> target;
    if (lastKey_ == context_.keys().head) {
        context_.beginProfileHead();
        target = std::make_unique<ProfileItemParserTarget>(context_);
    }
    pushOrWalk(context_, std::move(target));
}

void ProfileResultParserTarget::endMap()
{
    context_.endProfile();
    context_.popTarget();
}

void ProfileItemParserTarget::string(std::string_view text)
{
    if (arrays_.inArray())
        return;
    if (lastKey_ == context_.keys().functionName)
        node_.functionName = context_.intern(text);
    else if (lastKey_ == context_.keys().url)
        node_.url = context_.intern(text);
}

void ProfileItemParserTarget::number(std::string_view text)
{
    if (arrays_.inArray())
        return;
    if (lastKey_ == context_.keys().selfTime)
        node_.selfTime = jsonDouble(text);
    else if (lastKey_ == context_.keys().lineNumber)
        node_.lineNumber = jsonInteger(text);
}

void ProfileItemParserTarget::startMap()
{
    std::unique_ptr<IJsonParserTarget> target;
    if (arrays_.directlyIn(context_.keys().children))
        target = std::make_unique<ProfileItemParserTarget>(context_);
    pushOrWalk(context_, std::move(target));
}

void ProfileItemParserTarget::startArray()
{
    const bool children = !arrays_.inArray() && lastKey_ == context_.keys().children;
    arrays_.open(lastKey_);
    if (children && !entered_)
        entered_ = context_.enterProfileNode(node_);
}

void ProfileItemParserTarget::endArray()
{
    if (arrays_.close() == context_.keys().children && entered_) {
        context_.leaveProfileNode();
        entered_ = false;
    }
}

void ErrorResultParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().code)
        context_.setErrorCode(jsonInteger(text));
}

void Profiler_addProfileHeaderParamsParserTarget::startMap()
{
    std::unique_ptr<IJsonParserTarget> target;
    if (lastKey_ == context_.keys().header)
        target = std::make_unique<Profiler_headerParserTarget>(context_);
    pushOrWalk(context_, std::move(target));
}

void Profiler_headerParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().uid)
        context_.setProfileUid(jsonInteger(text));
}

void Profiler_headerParserTarget::endMap()
{
    context_.requestProfile();
    context_.popTarget();
}

}
