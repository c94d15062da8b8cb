// A per-thread flag set for the lifetime of a scope.
#pragma once

namespace kernel {

class ThreadFlagScope {
public:
    explicit ThreadFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ThreadFlagScope() { flag_ = false; }
    ThreadFlagScope(const ThreadFlagScope&) = delete;
    ThreadFlagScope& operator=(const ThreadFlagScope&) = delete;

private:
    bool& flag_;
};

}
