// NoltStreamReader.cpp: the stream reader over any sink, its calls made through the interface.
#include "telemetry/decoding/NoltStreamReaderImpl.h"

namespace telemetry {

template <>
bool BasicNoltStreamReader<INOLTParserTarget>::readBlock(NoltBlockInput block)
{
    return readValues(block);
}

template class BasicNoltStreamReader<INOLTParserTarget>;

}
