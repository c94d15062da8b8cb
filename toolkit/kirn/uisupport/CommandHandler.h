// The command chain: handlers with attachments, the current handler and the application's, asked in that order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kirn::uisupport {

// Asked by its handler before the handler itself, in the order attachments were added.
class CommandAttachment {
public:
    virtual ~CommandAttachment();
    virtual bool DoHandleCommand(int32_t commandId) = 0;
    // Fills the command's state; true when the attachment answered for it.
    virtual bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) = 0;
    virtual void DoEndHoldCommand(int32_t commandId);
};

class UnifiedDispatchBase {
public:
    struct EnableOuts {
        bool* enabled;
        bool* checked;
        std::u16string* displayText;
    };
    virtual ~UnifiedDispatchBase();

protected:
    // Without outputs the command is to be performed; with them its state is asked for.
    virtual bool UnifiedDispatch(int32_t commandId, EnableOuts* outs) = 0;
};

// An attachment that answers both questions in one operation.
class UnifiedDispatchCmdAttachment : public CommandAttachment, protected UnifiedDispatchBase {
public:
    bool DoHandleCommand(int32_t commandId) override;
    bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) override;
};

class CommandHandlerBase {
public:
    CommandHandlerBase();
    virtual ~CommandHandlerBase();
    CommandHandlerBase(const CommandHandlerBase&) = delete;
    CommandHandlerBase& operator=(const CommandHandlerBase&) = delete;

    // The handler asked first, or null. A current handler that goes away stops being current.
    static void SetCurrentCommandHandler(CommandHandlerBase* handler);
    static CommandHandlerBase* GetCurrentCommandHandler();
    // Asked last (the application); null for none.
    static void SetApplicationCommandHandler(CommandHandlerBase* handler);

    // Offers the command to the current handler, its parents, then the application's handler, each once;
    // true when one performed it. A handler destroyed meanwhile is skipped.
    static bool CallCommandChain(int32_t commandId);
    // The same for the command's state; disabled, unchecked and the text untouched when no one answers.
    static bool CallCommandEnabledChain(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText);

    // The handler asked after this one; not owned, and forgotten when it goes away.
    void SetParentHandler(CommandHandlerBase* parent) { parent_ = parent; }
    CommandHandlerBase* GetParentHandler() const { return parent_; }

    // This handler's own answer.
    virtual bool HandleCommand(int32_t commandId) { return DoHandleCommand(commandId); }
    virtual bool CommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText)
    {
        return DoCommandEnabled(commandId, enabled, checked, displayText);
    }

protected:
    virtual bool DoHandleCommand(int32_t commandId) { return false; }
    virtual bool DoCommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText)
    {
        return false;
    }

    // Whether the handler with that serial number still exists (an attachment may delete its handler).
    static bool IsLive(const CommandHandlerBase* handler, uint64_t serial);
    uint64_t GetSerial() const { return serial_; }

private:
    struct Link;
    static std::vector<Link> Chain();

    CommandHandlerBase* parent_ = nullptr;
    uint64_t serial_;
};

class CommandHandler : public CommandHandlerBase {
public:
    CommandHandler();
    ~CommandHandler() override;

    // The handler owns the attachment from now on.
    void AddAttachment(CommandAttachment* attachment);
    // Deletes the attachment (once no dispatch uses it); false when it is not this handler's.
    bool RemoveAttachment(CommandAttachment* attachment);
    size_t GetAttachmentCount() const { return attachments_.size(); }

    bool HandleCommand(int32_t commandId) override;
    bool CommandEnabled(int32_t commandId, bool& enabled, bool& checked, std::u16string& displayText) override;

private:
    std::vector<std::shared_ptr<CommandAttachment>> attachments_;
};

}
