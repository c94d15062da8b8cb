// The table that keeps one stored copy of every interned text.
#include "qellua/layout/InternTable.h"

#include "qellua/layout/Name.h"

namespace morvane::version_1 {

bool InternTable::ByteLess::operator()(std::string_view a, std::string_view b) const
{
    return name_compare(a, b) < 0;
}

InternTable& InternTable::Instance()
{
    // The table is not destroyed at exit, so interned pointers stay usable in static destructors.
    static InternTable* const table = new InternTable;
    return *table;
}

// Equal texts give the same pointer.
const char* InternTable::Intern(std::string_view text)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = stored_.find(text);
    if (found != stored_.end())
        return found->data();
    const char* copy = pool_.Store(text.data(), text.size());
    // The key views the pool's copy, so it does not depend on the caller's buffer.
    stored_.emplace(copy, text.size());
    return copy;
}

} // namespace morvane::version_1
