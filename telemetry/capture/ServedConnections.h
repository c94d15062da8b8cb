// The connections the listener has handed on and that are still served, counted for the limits of the handover.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace telemetry {

class ServedConnections {
    struct Counts {
        std::atomic<std::size_t> served{0};
        std::atomic<std::size_t> unframed{0};   // served ones that have not yet sent a whole frame
        std::atomic<std::size_t> settingUp{0};  // served ones that have not yet opened their descriptors
    };

public:
    // One served connection's place in the counts. Its reader holds it while the connection is served; the steps
    // below may come from different threads, each at most once. It may outlive the counts' owner.
    class Ticket {
    public:
        Ticket() = default;
        ~Ticket() { release(); }
        Ticket(Ticket&& other) noexcept { *this = std::move(other); }
        Ticket& operator=(Ticket&& other) noexcept
        {
            if (this != &other) {
                release();
                counts_ = std::move(other.counts_);
                settingUp_ = other.settingUp_;
                unframed_ = other.unframed_;
            }
            return *this;
        }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;

        // The connection's descriptors are open: counted among the process's from now on.
        void setUp() { leave(settingUp_, &Counts::settingUp); }
        // The connection has sent a whole frame.
        void framed() { leave(unframed_, &Counts::unframed); }
        // The connection is served no more.
        void release()
        {
            if (!counts_)
                return;
            setUp();
            framed();
            --counts_->served;
            counts_.reset();
        }

    private:
        friend class ServedConnections;

        void leave(bool& counted, std::atomic<std::size_t> Counts::*count)
        {
            if (counts_ && counted)
                --((*counts_).*count);
            counted = false;
        }

        std::shared_ptr<Counts> counts_;
        bool settingUp_ = false;
        bool unframed_ = false;
    };

    // A connection handed on now: served and setting up, and unframed unless it has already sent a whole frame.
    Ticket serve(bool framed)
    {
        ++counts_->served;
        ++counts_->settingUp;
        if (!framed)
            ++counts_->unframed;
        Ticket ticket;
        ticket.counts_ = counts_;
        ticket.settingUp_ = true;
        ticket.unframed_ = !framed;
        return ticket;
    }

    std::size_t served() const { return counts_->served; }
    std::size_t unframed() const { return counts_->unframed; }
    std::size_t settingUp() const { return counts_->settingUp; }

private:
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

}
