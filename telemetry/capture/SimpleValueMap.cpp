// Typed look-ups of metadata entries.
#include "telemetry/capture/SimpleValueMap.h"

namespace telemetry {

// Keeps metadata values under unique names and reads them back by type. Look-ups compare the
// string_view directly with the stored keys, so a std::string is built only when a new name is
// inserted.
void SimpleValueMap::set(std::string_view name, SimpleValue value)
{
    const auto found = entries_.find(name);
    if (found != entries_.end())
        found->second = value;
    else
        entries_.emplace(std::string(name), value);
}

void SimpleValueMap::setAll(const SimpleValueMap& other)
{
    for (const auto& [name, value] : other.entries_)
        set(name, value);
}

void SimpleValueMap::remove(std::string_view name)
{
    const auto found = entries_.find(name);
    if (found != entries_.end())
        entries_.erase(found);
}

template <typename T>
T SimpleValueMap::get(std::string_view name, T fallback) const
{
    const auto found = entries_.find(name);
    if (found == entries_.end())
        return fallback;
    const T* value = std::get_if<T>(&found->second);
    // No conversion between types: an entry holding the integer 1 gives getDouble its fallback,
    // not 1.0, just as a missing name does.
    return value ? *value : fallback;
}

bool SimpleValueMap::getBool(std::string_view name, bool fallback) const { return get(name, fallback); }

int32_t SimpleValueMap::getInt(std::string_view name, int32_t fallback) const { return get(name, fallback); }

double SimpleValueMap::getDouble(std::string_view name, double fallback) const { return get(name, fallback); }

}
