// NoltStreamReader.cpp: the stream reader over any sink, its calls made through the interface.
#include "telemetry/decoding/NoltStreamReaderImpl.h"

namespace telemetry {

template class BasicNoltStreamReader<INOLTParserTarget>;

}
