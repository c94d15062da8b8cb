// TelemetryStreamReader.h: the stream reader over the telemetry dispatcher, whose calls it inlines.
#pragma once

#include "telemetry/decoding/NoltStreamReader.h"
#include "telemetry/decoding/TelemetryNOLTParserTarget.h"

namespace telemetry {

using TelemetryStreamReader = BasicNoltStreamReader<TelemetryNOLTParserTarget>;
template <>
bool BasicNoltStreamReader<TelemetryNOLTParserTarget>::readBlock(NoltBlockInput block);
extern template class BasicNoltStreamReader<TelemetryNOLTParserTarget>;

}
