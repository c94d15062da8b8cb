// The names a trace thread's run gives its spans and markers, each built and interned once per thread.
#include "telemetry/capture/browser/TraceNames.h"

#include "telemetry/capture/browser/BrowserText.h"

#include <string>

namespace telemetry {

size_t TraceNames::MarkerKeyHash::operator()(const MarkerKey& key) const
{
    uint64_t hash = 0;
    for (const uint32_t id : key)
        hash = (hash ^ id) * 0x9E3779B97F4A7C15u;
    return size_t(hash ^ hash >> 29);
}

uint32_t TraceNames::spanName(const TraceEvent& event)
{
    if (event.name >= spanNames_.size())
        spanNames_.resize(event.name + 1, 0);
    uint32_t& name = spanNames_[event.name];
    if (name == 0)
        name = internBrowserText(run_, events_.getStringOrEmpty(event.name));
    return name;
}

uint32_t TraceNames::markerName(const TraceEvent& event)
{
    const auto [entry, added] = markerNames_.try_emplace({event.cat, event.ph, event.name, event.id, event.args.name}, 0);
    if (added) {
        std::string name(events_.getStringOrEmpty(event.cat));
        for (const uint32_t part : {event.ph, event.name, event.id, event.args.name}) {
            name += '.';
            name += events_.getStringOrEmpty(part);
        }
        entry->second = internBrowserText(run_, name);
    }
    return entry->second;
}

}
