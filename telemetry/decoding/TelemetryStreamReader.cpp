// TelemetryStreamReader.cpp: the stream reader over the telemetry dispatcher, instantiated.
#include "telemetry/decoding/TelemetryStreamReader.h"

#include "telemetry/decoding/NoltStreamReaderImpl.h"

namespace telemetry {

// Apart from the general reader (NoltStreamReader.cpp): where the dispatcher's calls are visible,
// the compiler tests for them behind every call through the interface.
template <>
bool BasicNoltStreamReader<TelemetryNOLTParserTarget>::readBlock(NoltBlockInput block)
{
    return readValues(block);
}

template class BasicNoltStreamReader<TelemetryNOLTParserTarget>;

}
