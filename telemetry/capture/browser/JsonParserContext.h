// The stack of parser targets of one JSON parser: every parser event goes to the target on top.
#pragma once

#include "telemetry/capture/browser/IJsonParserTarget.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace telemetry {

class JsonParserContext {
public:
    // Objects and arrays nested deeper than this end the parse of the text as an error.
    static constexpr uint32_t maxNesting = 512;

    JsonParserContext() = default;
    JsonParserContext(const JsonParserContext&) = delete;
    JsonParserContext& operator=(const JsonParserContext&) = delete;
    virtual ~JsonParserContext();

    virtual void setSamplingEnabled(bool enabled) {}
    virtual bool hasRealFrames() const { return false; }
    virtual void closeSyntheticFrame() {}
    virtual bool isReady() const { return false; }
    // Drops the targets of a text whose parse failed, so the next text starts afresh.
    virtual void restart();

    IJsonParserTarget* currentTarget() const { return current_; }
    void pushTarget(std::unique_ptr<IJsonParserTarget> target);
    // Pushes a target that outlives its turn on the stack, so objects met often need no allocation.
    // Written in place: an entry built aside and copied in whole would wait on its own narrower stores.
    void pushSharedTarget(IJsonParserTarget& target)
    {
        Entry& entry = stack_.emplace_back();
        entry.target = &target;
        entry.owned = false;
        current_ = &target;
    }
    // Takes the current target off the stack and deletes it unless it is shared.
    void popTarget();

    // False when the new object or array is nested too deep.
    bool enterNesting() { return ++nesting_ <= maxNesting; }
    bool isNestedTooDeep() const { return nesting_ > maxNesting; }
    void leaveNesting()
    {
        if (nesting_ != 0)
            --nesting_;
    }

    // A failure raised by a target, kept while the parser unwinds.
    std::exception_ptr failure;

private:
    struct Entry {
        IJsonParserTarget* target;
        bool owned;
    };

    std::vector<Entry> stack_;
    // The top of the stack, kept apart so every parser event reaches its target by one load.
    IJsonParserTarget* current_ = nullptr;
    uint32_t nesting_ = 0;
};

}
