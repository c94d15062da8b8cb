// The table that keeps one stored copy of every interned text.
#pragma once

#include "qellua/layout/StringPool.h"

#include <mutex>
#include <set>
#include <string_view>

namespace morvane::version_1 {

class InternTable {
public:
    // The process-wide table: made on first use and never destroyed, so that names used by static
    // destructors stay valid.
    static InternTable& Instance();

    // The stored copy of non-empty text, made on its first intern.
    const char* Intern(std::string_view text);

    // Holds the table still (no intern runs meanwhile); the pool may be read under it.
    std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(mutex_); }
    const StringPool& Pool() const { return pool_; }

private:
    struct ByteLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    std::mutex mutex_;
    std::set<std::string_view, ByteLess> stored_;
    StringPool pool_;
};

} // namespace morvane::version_1
