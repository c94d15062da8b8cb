// The targets of the profiler's messages: profile headers, the profile of a result, its nodes, and error answers.
#include "telemetry/capture/browser/ProfilerParserTargets.h"

#include "telemetry/capture/browser/JsonNumbers.h"

#include <memory>

namespace telemetry {

// Answers to other requests also arrive as a "result"; whatever objects they hold are walked
// unread.
void ResultParserTarget::startMap()
{
    if (lastKey_ == context_.keys().profile)
        context_.pushTarget(std::make_unique<ProfileResultParserTarget>(context_));
    else
        MapParserTarget::startMap();
}

void ProfileResultParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().idleTime)
        context_.setIdleTime(jsonDouble(text));
}

void ProfileResultParserTarget::startMap()
{
    if (lastKey_ == context_.keys().head) {
        // Resets the sample budget once per profile: nested nodes are pushed by
        // ProfileItemParserTarget and do not pass here.
        context_.beginProfileHead();
        context_.pushTarget(std::make_unique<ProfileItemParserTarget>(context_));
    } else {
        MapParserTarget::startMap();
    }
}

void ProfileResultParserTarget::endMap()
{
    // Sent before the pop, which deletes this target. The uid is the one last read from a profile
    // header.
    context_.endProfile();
    context_.popTarget();
}

void ProfileItemParserTarget::string(std::string_view text)
{
    // Inside an array the last key may still be a field name of this node, so array elements must
    // not be read as its fields.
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

// Each child gets a target of its own, with its own fields and entered_ flag, so the depth of
// targets follows the depth of the call tree.
void ProfileItemParserTarget::startMap()
{
    if (arrays_.directlyIn(context_.keys().children))
        context_.pushTarget(std::make_unique<ProfileItemParserTarget>(context_));
    else
        MapParserTarget::startMap();
}

void ProfileItemParserTarget::startArray()
{
    // Decided before the base call opens the array, after which inArray would be true.
    const bool children = !arrays_.inArray() && lastKey_ == context_.keys().children;
    ArrayTrackingMapParserTarget::startArray();
    // The node is written with the fields read so far, so its name, url, line and self time have
    // to precede "children". An empty array is enough to enter it.
    if (children && !entered_)
        entered_ = context_.enterProfileNode(node_);
}

void ProfileItemParserTarget::endArray()
{
    // Other arrays of the node close here too; only the end of "children" takes the node off the
    // stack, and only if it was put there. The program node, for one, never is.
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

void ErrorResultParserTarget::string(std::string_view text)
{
    // Compared by its text, while the other fields here are compared by key id.
    if (context_.text(lastKey_) == "message")
        context_.setErrorMessage(text);
}

void Profiler_addProfileHeaderParamsParserTarget::startMap()
{
    if (lastKey_ == context_.keys().header)
        context_.pushTarget(std::make_unique<Profiler_headerParserTarget>(context_));
    else
        MapParserTarget::startMap();
}

void Profiler_headerParserTarget::number(std::string_view text)
{
    if (lastKey_ == context_.keys().uid)
        context_.setProfileUid(jsonInteger(text));
}

void Profiler_headerParserTarget::endMap()
{
    // Waits for the end of the header, so the uid may stand anywhere in it. The request goes out
    // before the pop deletes this target.
    context_.requestProfile();
    context_.popTarget();
}

}
