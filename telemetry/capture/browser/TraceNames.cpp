// The names a trace thread's run gives its spans and markers, each interned once per thread.
#include "telemetry/capture/browser/TraceNames.h"

#include "telemetry/capture/browser/BrowserText.h"

namespace telemetry {

template <typename Map>
uint32_t TraceNames::keep(Map& names, uint32_t key, uint32_t name)
{
    names.add(key, name);
    return name;
}

uint32_t TraceNames::spanName(const TraceEvent& event)
{
    const uint32_t name = spanNames_.find(event.name);
    return name != 0 ? name : keep(spanNames_, event.name, internBrowserText(run_, events_.getStringOrEmpty(event.name)));
}

// A marker text's hash is the file's, so a run takes it in without hashing it again.
uint32_t TraceNames::markerName(const TraceEvent& event)
{
    const uint32_t index = markers_.indexOf(event);
    const uint32_t name = markerNames_.find(index);
    if (name != 0)
        return name;
    const TraceMarkerTexts::Text text = markers_.text(index);
    return keep(markerNames_, index, internHashedString(run_, text.text, text.hash));
}

}
