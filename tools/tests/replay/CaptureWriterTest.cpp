// The capture writer against the decoder: every call, with values of every wire rule, decodes to the command written.
#include "quelt3d/commands/tests/support/CaptureWriter.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quelt3d::commands;

// Values beyond the stream's small integers, negative ones and fractions; resource numbers are the first the
// decoder hands out, and a byte stays a byte.
void sampleField(std::int32_t& field, int serial) { field = -300000000 - serial; }
// Serial 3 gives 0xFFFFFF03, above the range of a signed 32-bit integer; the sum would wrap to
// small values only from serial 256 on.
void sampleField(std::uint32_t& field, int serial) { field = 0xFFFFFF00u + std::uint32_t(serial); }
// The base is above 4294967295, so a field cut to 32 bits on the way could not come back equal.
void sampleField(std::uint64_t& field, int serial) { field = 5000000000ull + std::uint64_t(serial); }
// Halves are exact in binary, so serial 2 gives exactly -2.5 and no rounding enters the
// comparison.
void sampleField(float& field, int serial) { field = -0.5f - float(serial); }
void sampleField(bool& field, int) { field = true; }

// Picks the value by the wire rule's name first and by the field's type only when neither name
// applies. A byte field with serial 3 gets 203, which still fits eight bits; serials above 55
// would not.
template <class Field>
void sample(Field& field, int serial, std::string_view rule)
{
    if (rule.find("Number") != std::string_view::npos)
        field = Field(1);
    else if (rule == "byte")
        field = Field(200 + serial);
    else
        sampleField(field, serial);
}

// Two commands count as equal when their dumps and their data sizes agree.
std::string text(const Command3D& command)
{
    std::ostringstream out;
    command.dump(out, true);
    return out.str() + " size " + std::to_string(command.getDataSize());
}

TEST(CaptureWriter, EveryCallDecodesToTheCommandWritten)
{
    quelt3d::testing::CaptureWriter writer;
    std::vector<std::string> written;
#define SAMPLE_VALUE(member, field, rule) sample(command.field, ++serial, #rule);
// The payload's length is the field's serial, so a payload that comes third in its command holds
// three bytes of 7.
#define SAMPLE_BYTES(member, field)                                                                             \
    {                                                                                                           \
        const std::vector<std::uint8_t> bytes(std::size_t{std::uint32_t(++serial)}, std::uint8_t(7));           \
        command.field##Assign(quelt3d::testing::payloadCopy(bytes), quelt3d::testing::payloadSize(bytes));      \
    }
// The text is taken inside the callback, once all fields are filled, so `written` keeps the order
// of the calls. Serials start again at 1 for each command; one without fields leaves `serial`
// unused.
#define WRITE_SAMPLE(Call, Base, Word, Id, Method)                                                              \
    writer.call<Cmd_##Call>([&](Cmd_##Call& command) {                                                          \
        [[maybe_unused]] int serial = 0;                                                                        \
        QUELT3D_WIRE_##Call(SAMPLE_VALUE, SAMPLE_BYTES)                                                         \
        written.push_back(text(command));                                                                       \
    });                                                                                                         \
    writer.frame();
    QUELT3D_COMMANDS(WRITE_SAMPLE)
#undef WRITE_SAMPLE
#undef SAMPLE_BYTES
#undef SAMPLE_VALUE
    EXPECT_EQ(writer.calls(), 45u);

    telemetry::TelemetryDataBase database(0);
    telemetry::TelemetryDataBaseBuilder builder(database, false);
    telemetry::TelemetryStreamDecoder decoder(database.strings, builder);
    decoder.feed(writer.bytes().data(), writer.bytes().size());
    decoder.finish();
    // The database holds one entry more than was written, at index 0, so entry 1 is compared with
    // written[0]. A wrong count must stop the test here, as the loop would otherwise read past the
    // end of `written`.
    ASSERT_EQ(database.threeDCommands.size(), written.size() + 1);
    for (std::size_t index = 1; index < database.threeDCommands.size(); ++index)
        EXPECT_EQ(text(*database.threeDCommands.at(std::uint32_t(index))), written[index - 1]) << "command " << index;
}

}
