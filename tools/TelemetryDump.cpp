// TelemetryDump.cpp: telemetry-dump, which decodes a telemetry stream or capture into a fresh run and prints its dump.
#include "telemetry/capture/browser/BrowserFileDump.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/database/TelemetryExceptions.h"
#include "telemetry/decoding/CaptureDatabaseText.h"
#include "telemetry/decoding/TelemetryStreamDecoder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: telemetry-dump [--pieces N | --random-pieces SEED] FILE\n";

struct Options {
    telemetry::PiecePlan plan = telemetry::PiecePlan::whole();
    std::string file;
};

std::optional<uint64_t> number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*text == '\0' || *text == '-' || *end != '\0' || errno != 0)
        return std::nullopt;
    return value;
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    if (argc == 4) {
        const std::string_view option = argv[1];
        const std::optional<uint64_t> value = number(argv[2]);
        if (!value)
            return std::nullopt;
        if (option == "--pieces" && *value > 0)
            options.plan = telemetry::PiecePlan::fixed(*value);
        else if (option == "--random-pieces")
            options.plan = telemetry::PiecePlan::random(static_cast<uint32_t>(*value));
        else
            return std::nullopt;
        i = 3;
    } else if (argc != 2) {
        return std::nullopt;
    }
    options.file = argv[i];
    return options;
}

}

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 1;
    }
    std::ifstream in(options->file, std::ios::binary);
    if (!in) {
        std::cerr << "telemetry-dump: cannot open " << options->file << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    if (const auto kind = telemetry::browserFileKind(options->file); kind != telemetry::BrowserFileKind::none) {
        const int status = telemetry::dumpBrowserFile(kind, options->file, std::cout);
        return status == 0 && !std::cout.flush() ? 1 : status;
    }
    telemetry::TelemetryDataBase database(0);
    telemetry::TelemetryDataBaseBuilder builder(database, false);
    try {
        telemetry::TelemetryStreamDecoder decoder(database.strings, builder);
        const telemetry::DecodedLength length = telemetry::decodeTelemetryStream(in, decoder, options->plan);
        if (length.consumed != length.read)
            throw telemetry::UnparsableTelemetryData("the stream ends inside a value; its last "
                + std::to_string(length.read - length.consumed) + " bytes are incomplete");
    } catch (const telemetry::TelemetryReadError& error) {
        std::cerr << "telemetry-dump: cannot read " << options->file << ": " << error.what() << "\n";
        return 1;
    } catch (const telemetry::UnparsableTelemetryData& error) {
        std::cerr << "unparsableTelemetryData: " << error.what() << "\n";
        return 2;
    } catch (const telemetry::UnsupportedTelemetryVersion& error) {
        std::cerr << "telemetryFileOpenVersionMismatch: " << error.what() << "\n";
        return 2;
    }
    telemetry::writeCaptureDatabaseText(database, std::cout);
    return std::cout.flush() ? 0 : 1;
}
