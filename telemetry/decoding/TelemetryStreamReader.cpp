// TelemetryStreamReader.cpp: the reader instantiated apart from the general one, so that neither
// sees the other's sink.
#include "telemetry/decoding/TelemetryStreamReader.h"

#include "telemetry/decoding/NoltStreamReaderImpl.h"

namespace telemetry {

template <>
bool BasicNoltStreamReader<TelemetryNOLTParserTarget>::readBlock(NoltBlockInput block)
{
    return readValues(block);
}

template class BasicNoltStreamReader<TelemetryNOLTParserTarget>;

}
