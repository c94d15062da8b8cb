// The message that the application was activated or deactivated by the operating system.
#pragma once

#include <cstdint>

namespace kirn::app {

class AppActivationMessage {
public:
    enum Status : int32_t { kActivated = 0, kDeactivated = 1 };
    explicit AppActivationMessage(Status status) : status_(status) {}
    int32_t GetActivateStatus() const { return status_; }

private:
    Status status_;
};

}
