// An owner's life as functions handed to others see it: they hold a watch that expires when the owner goes.
#pragma once

#include <memory>

namespace qelcore::utility {

class Lifetime {
public:
    using Watch = std::weak_ptr<const void>;

    Lifetime() = default;
    // A copy is a new owner with a life of its own.
    Lifetime(const Lifetime&) {}
    Lifetime& operator=(const Lifetime&) { return *this; }

    Watch Watched()
    {
        if (!life_)
            life_ = std::make_shared<char>();
        return life_;
    }

private:
    std::shared_ptr<const void> life_;
};

}
