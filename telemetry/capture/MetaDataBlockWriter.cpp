// The metadata block, written with a fresh serialisation context of its own.
#include "telemetry/capture/MetaDataBlockWriter.h"

#include "telemetry/capture/ByteArrayWriter.h"
#include "telemetry/capture/OwnedNoltContext.h"
#include "telemetry/decoding/telemetryValueForWriting.h"

#include <type_traits>

namespace telemetry {

namespace {

// Writes the metadata block by wrapping each value with its name in an object and passing it to an
// output that appends to the caller's string. The serialisation context lives for one write call,
// so no state is carried from one block to the next. The date goes first, then the map's entries
// as the map yields them.
template <typename T>
void writeValue(NativeNolt::NativeObjectOutput& output, const char* name, T value)
{
    telemetryValueForWriting<T> object(name, value);
    output.writeObject(&object);
}

}

void MetaDataBlockWriter::write(double date, std::string& out) const
{
    OwnedNoltContext serialisation;
    ByteArrayWriter output(serialisation.context, out);

    if (date != noDate)
        writeValue(output, ".tlm.date", date);
    for (const auto& [name, value] : entries_.entries()) {
        // The name is captured through an initialiser because a structured binding cannot be
        // captured directly before C++20.
        std::visit(
            [&output, &name = name](auto entry) {
                using T = decltype(entry);
                // Integers are widened to 64 bits, so 7 is written as an int64_t; booleans and
                // doubles keep their type.
                if constexpr (std::is_same_v<T, int32_t>)
                    writeValue<int64_t>(output, name.c_str(), entry);
                else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
                    writeValue(output, name.c_str(), entry);
            },
            value);
    }
}

}
