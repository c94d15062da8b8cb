// The names a trace thread's run gives its spans and markers, each interned once per thread.
#include "telemetry/capture/browser/TraceNames.h"

#include "telemetry/capture/browser/BrowserText.h"

namespace telemetry {

uint32_t TraceNames::addName(IdMap& names, uint32_t key, std::string_view text)
{
    const uint32_t name = internBrowserText(run_, text);
    names.add(key, name);
    return name;
}

uint32_t TraceNames::spanName(const TraceEvent& event)
{
    const uint32_t name = spanNames_.find(event.name);
    return name != 0 ? name : addName(spanNames_, event.name, events_.getStringOrEmpty(event.name));
}

uint32_t TraceNames::markerName(const TraceEvent& event)
{
    const uint32_t index = markers_.indexOf(event);
    const uint32_t name = markerNames_.find(index);
    return name != 0 ? name : addName(markerNames_, index, markers_.text(index));
}

}
