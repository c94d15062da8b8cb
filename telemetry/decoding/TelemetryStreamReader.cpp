// TelemetryStreamReader.cpp: the reader instantiated apart from the general one, so that neither
// sees the other's sink.
#include "telemetry/decoding/TelemetryStreamReader.h"

#include "telemetry/decoding/NoltStreamReaderImpl.h"

namespace telemetry {

template class BasicNoltStreamReader<TelemetryNOLTParserTarget>;

}
