// The command chain. Handlers are known by address and serial number, so a handler that went away (even one whose
// address a new handler took) is never called from a chain built before.
#include "toolkit/kirn/uisupport/CommandHandler.h"

#include <algorithm>
#include <map>

namespace kirn::uisupport {

namespace {

// Offers a command to handlers in turn until one returns true. One registry, shared by the whole
// program, holds the live handlers with their serial numbers, plus the current and the application
// handler. A dispatch first lists the chain from these two and their parents, then checks before
// each call that the handler still exists, since an earlier one may have deleted it. A
// CommandHandler asks its attachments before itself.
struct Registry {
    std::map<CommandHandlerBase*, uint64_t> live;
    uint64_t lastSerial = 0;
    CommandHandlerBase* current = nullptr;
    CommandHandlerBase* application = nullptr;
};

Registry& registry()
{
    // Created by the first handler's constructor, so it is ready for handlers that are static
    // objects and outlives them at exit.
    static Registry instance;
    return instance;
}

}

CommandAttachment::~CommandAttachment() = default;

void CommandAttachment::DoEndHoldCommand(int32_t commandId) {}

UnifiedDispatchBase::~UnifiedDispatchBase() = default;

bool UnifiedDispatchCmdAttachment::DoHandleCommand(int32_t commandId) { return UnifiedDispatch(commandId, nullptr); }

bool UnifiedDispatchCmdAttachment::DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked,
                                                    std::u16string& displayText)
{
    EnableOuts outs{&enabled, &checked, &displayText};
    return UnifiedDispatch(commandId, &outs);
}

struct CommandHandlerBase::Link {
    CommandHandlerBase* handler;
    uint64_t serial;
    // Must be asked before the pointer is followed, as the handler may be gone.
    bool Alive() const { return IsLive(handler, serial); }
};

// The address serves only as a key and is never dereferenced, so a dangling one may be passed. If
// handler 3 is deleted and handler 7 takes its address, the entry is found but 7 differs from 3,
// so the answer is false.
bool CommandHandlerBase::IsLive(const CommandHandlerBase* handler, uint64_t serial)
{
    const auto found = registry().live.find(const_cast<CommandHandlerBase*>(handler));
    return found != registry().live.end() && found->second == serial;
}

CommandHandlerBase::CommandHandlerBase() : serial_(++registry().lastSerial) { registry().live[this] = serial_; }

CommandHandlerBase::~CommandHandlerBase()
{
    Registry& r = registry();
    r.live.erase(this);
    if (r.current == this)
        r.current = nullptr;
    if (r.application == this)
        r.application = nullptr;
    // Children hold plain pointers to their parent; one left behind would be followed when the
    // next chain is built.
    for (auto& entry : r.live) {
        if (entry.first->parent_ == this)
            entry.first->parent_ = nullptr;
    }
}

void CommandHandlerBase::SetCurrentCommandHandler(CommandHandlerBase* handler) { registry().current = handler; }

CommandHandlerBase* CommandHandlerBase::GetCurrentCommandHandler() { return registry().current; }

void CommandHandlerBase::SetApplicationCommandHandler(CommandHandlerBase* handler) { registry().application = handler; }

std::vector<CommandHandlerBase::Link> CommandHandlerBase::Chain()
{
    std::vector<Link> chain;
    auto add = [&chain](CommandHandlerBase* handler) {
        for (; handler; handler = handler->parent_) {
            // Stops the walk, not just this entry, because a listed handler's parents are listed
            // too. It also ends loops: A with parent B and B with parent A gives A, B.
            const bool seen = std::any_of(chain.begin(), chain.end(), [handler](const Link& l) { return l.handler == handler; });
            if (seen)
                return;
            chain.push_back(Link{handler, handler->serial_});
        }
    };
    add(registry().current);
    add(registry().application);
    return chain;
}

bool CommandHandlerBase::CallCommandChain(int32_t commandId)
{
    for (const Link& link : Chain()) {
        if (link.Alive() && link.handler->HandleCommand(commandId))
            return true;
    }
    return false;
}

bool CommandHandlerBase::CallCommandEnabledChain(int32_t commandId, bool& enabled, bool& checked,
                                                 std::u16string& displayText)
{
    // Set before anyone is asked, so a command that no handler knows comes out disabled.
    enabled = false;
    checked = false;
    for (const Link& link : Chain()) {
        // Each handler answers into copies, so one that declines leaves nothing behind.
        bool handlerEnabled = false;
        bool handlerChecked = false;
        std::u16string handlerText = displayText;
        if (link.Alive() && link.handler->CommandEnabled(commandId, handlerEnabled, handlerChecked, handlerText)) {
            enabled = handlerEnabled;
            checked = handlerChecked;
            displayText = std::move(handlerText);
            return true;
        }
    }
    return false;
}

CommandHandler::CommandHandler() = default;

CommandHandler::~CommandHandler() = default;

void CommandHandler::AddAttachment(CommandAttachment* attachment)
{
    // Every entry starts its own ownership count, so a given attachment may be added only once and
    // to one handler.
    if (attachment)
        attachments_.emplace_back(attachment);
}

bool CommandHandler::RemoveAttachment(CommandAttachment* attachment)
{
    const auto found = std::find_if(attachments_.begin(), attachments_.end(),
                                    [attachment](const auto& held) { return held.get() == attachment; });
    if (found == attachments_.end())
        return false;
    // Drops only this handler's share; a dispatch under way holds copies, may still ask the
    // attachment, and deletes it when it finishes.
    attachments_.erase(found);
    return true;
}

bool CommandHandler::HandleCommand(int32_t commandId)
{
    // Copies keep each attachment alive while it runs, even when it removes itself or the handler goes.
    const uint64_t serial = GetSerial();
    const auto attachments = attachments_;
    for (const auto& attachment : attachments) {
        if (attachment->DoHandleCommand(commandId))
            return true;
    }
    // The serial was copied to a local because this object may be gone by now; the static check
    // runs before any member is touched.
    return IsLive(this, serial) && DoHandleCommand(commandId);
}

bool CommandHandler::CommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText)
{
    const uint64_t serial = GetSerial();
    const auto attachments = attachments_;
    for (const auto& attachment : attachments) {
        // Attachments write straight into the outputs given here; the chain passes in a fresh set
        // for each handler.
        if (attachment->DoCommandEnabled(commandId, enabled, checked, displayText))
            return true;
    }
    return IsLive(this, serial) && DoCommandEnabled(commandId, enabled, checked, displayText);
}

}
