// The names a trace thread's run gives its spans and markers, each interned once per thread.
#include "telemetry/capture/browser/TraceNames.h"

#include "telemetry/capture/browser/BrowserText.h"

namespace telemetry {

uint32_t TraceNames::runName(std::vector<uint32_t>& cache, uint32_t index, std::string_view text)
{
    if (index >= cache.size())
        cache.resize(size_t(index) + 1, 0);
    uint32_t& name = cache[index];
    if (name == 0)
        name = internBrowserText(run_, text);
    return name;
}

uint32_t TraceNames::spanName(const TraceEvent& event)
{
    if (event.name < spanNames_.size() && spanNames_[event.name] != 0)
        return spanNames_[event.name];
    return runName(spanNames_, event.name, events_.getStringOrEmpty(event.name));
}

uint32_t TraceNames::markerName(const TraceEvent& event)
{
    const uint32_t index = markers_.indexOf(event);
    if (index < markerNames_.size() && markerNames_[index] != 0)
        return markerNames_[index];
    return runName(markerNames_, index, markers_.text(index));
}

}
