// The connections handed on that have sent nothing after their opening, each counted while its mark lives.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace telemetry {

class SilentConnections {
public:
    using Mark = std::shared_ptr<void>;

    // Counted until the last copy of the mark is dropped, on any thread; marks may outlive this object.
    Mark mark()
    {
        ++*count_;  // before the mark, whose failure to be made runs its deleter
        return Mark(count_.get(), [count = count_](void*) { --*count; });
    }

    std::size_t count() const { return count_->load(); }

private:
    std::shared_ptr<std::atomic<std::size_t>> count_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}
