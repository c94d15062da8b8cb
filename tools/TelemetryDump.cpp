// telemetry-dump: decodes a telemetry stream or capture into a fresh run and prints its dump.
#include "telemetry/capture/browser/BrowserFileDump.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/CaptureDatabaseText.h"
#include "tools/CaptureDecoding.h"
#include "tools/TelemetryDumpQueries.h"
#include "tools/replay/StandbyBuilder.h"

#include "quelt3d/commands/Command3D.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Turns the command line into an Options value, opens the named file, and either dumps a browser
// file directly or decodes the stream through a builder into a new database. What is printed after
// decoding depends on the options: the 3D command list, one query tree, or the text of the whole
// database. Decoding has to finish first, because the printers read only the database. Bad usage,
// unreadable input and failed output end with status 1, undecodable input with 2.
constexpr const char* kUsage =
    "usage: telemetry-dump [--pieces N | --random-pieces SEED]\n"
    "                      [--samples FIRST LAST | --samples-inverted FIRST LAST | --samples-callers FIRST LAST |\n"
    "                       --memory allocations|live|deallocations FIRST LAST |\n"
    "                       --3d-commands [--verbose] [--standby-until F]] FILE\n";

// With neither query nor threeDCommands set, the whole database is printed. parse refuses the two
// together, and accepts verbose and standbyUntil only with threeDCommands.
struct Options {
    telemetry::PiecePlan plan = telemetry::PiecePlan::asRead();
    std::optional<telemetry::DumpQuery> query;
    bool threeDCommands = false;
    bool verbose = false;
    std::optional<uint64_t> standbyUntil;
    std::string file;
};

std::optional<uint64_t> number(const char* text)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would make
    // a good number look wrong.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The minus sign needs its own test: strtoull accepts "-1" and returns 18446744073709551615.
    if (*text == '\0' || *text == '-' || *end != '\0' || errno != 0)
        return std::nullopt;
    return value;
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    // The last argument is kept for FILE, so no option may consume it. With "--pieces 4 run.bin"
    // argc is 4, i goes from 1 to 3, and the loop ends on the file name.
    while (i < argc - 1) {
        const std::string_view option = argv[i];
        if (option == "--pieces" || option == "--random-pieces") {
            // Requires a value and something after it: "--pieces 4" alone has argc 3, and 1 + 2 <
            // 3 fails.
            const std::optional<uint64_t> value = i + 2 < argc ? number(argv[i + 1]) : std::nullopt;
            if (!value)
                return std::nullopt;
            // A seed may be 0 and keeps only its low 32 bits, so 4294967297 acts as 1. A piece
            // size of 0 is refused.
            if (option == "--random-pieces")
                options.plan = telemetry::PiecePlan::random(static_cast<uint32_t>(*value));
            else if (*value > 0)
                options.plan = telemetry::PiecePlan::fixed(*value);
            else
                return std::nullopt;
            i += 2;
            continue;
        }
        if (option == "--standby-until") {
            const std::optional<uint64_t> frame = i + 2 < argc ? number(argv[i + 1]) : std::nullopt;
            if (!frame || *frame == 0 || options.standbyUntil)
                return std::nullopt;
            options.standbyUntil = frame;
            i += 2;
            continue;
        }
        if (option == "--3d-commands" || option == "--verbose") {
            bool& flag = option == "--verbose" ? options.verbose : options.threeDCommands;
            if (flag)
                return std::nullopt;
            flag = true;
            ++i;
            continue;
        }
        telemetry::DumpQuery query;
        // A second query gives -1 and an unknown option gives 0; both end in the usage text. The
        // count leaves FILE out, so a query short of arguments cannot take it.
        const int taken = options.query ? -1 : telemetry::parseDumpQuery(argv + i, argc - 1 - i, query);
        if (taken <= 0)
            return std::nullopt;
        options.query = query;
        i += taken;
    }
    // Also catches an empty command line, where i is 1 and argc - 1 is 0.
    if (i != argc - 1 || ((options.verbose || options.standbyUntil) && !options.threeDCommands)
        || (options.threeDCommands && options.query))
        return std::nullopt;
    options.file = argv[i];
    return options;
}

// Decodes the whole stream through `builder`; 0, or the exit status of the failure it printed. A stream cut inside a
// value gives what is complete, with the notice the program gives.
int decode(std::istream& in, const Options& options, telemetry::TelemetryDataBase& database,
           telemetry::TelemetryDataBaseBuilder& builder)
{
    switch (telemetry::decodeCapture(in, "telemetry-dump", options.file, options.plan, database, builder, std::cerr,
                                     telemetry::CutStream::completePart)) {
    case telemetry::CaptureDecoding::decoded: return 0;
    case telemetry::CaptureDecoding::unreadable: return 1;
    case telemetry::CaptureDecoding::undecodable: return 2;
    }
    return 2;
}

// One line per recorded command in index order: id, time, data size and its text.
void printThreeDCommands(const telemetry::TelemetryDataBase& database, bool verbose, std::ostream& out)
{
    // Index 0 is not printed, and empty slots are skipped, so the lines need not match consecutive
    // indexes.
    for (uint32_t index = 1; index < database.threeDCommands.size(); ++index) {
        const quelt3d::commands::Command3D* command = database.threeDCommands.at(index);
        if (!command)
            continue;
        out << command->commandId << '\t' << command->time << '\t' << command->getDataSize() << '\t';
        command->dump(out, verbose);
        out << '\n';
    }
}

}

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 1;
    }
    std::ifstream in;
    if (!telemetry::openCapture(in, "telemetry-dump", options->file, std::cerr))
        return 1;
    // Returns before a builder exists, so piece plans, queries and 3D options have no effect on
    // browser files.
    if (const auto kind = telemetry::browserFileKind(options->file); kind != telemetry::BrowserFileKind::none) {
        const int status = telemetry::dumpBrowserFile(kind, options->file, std::cout);
        return status == 0 && !std::cout.flush() ? 1 : status;
    }
    telemetry::TelemetryDataBase database(0);
    const std::unique_ptr<telemetry::TelemetryDataBaseBuilder> builder = replay::makeBuilder(database,
        options->standbyUntil);
    if (const int status = decode(in, *options, database, *builder))
        return status;
    if (options->threeDCommands)
        printThreeDCommands(database, options->verbose, std::cout);
    else if (options->query)
        telemetry::printDumpQuery(database, *options->query, std::cout);
    else
        telemetry::writeCaptureDatabaseText(database, std::cout);
    // Flushing here turns output that could not be written, as on a full disk, into status 1.
    return std::cout.flush() ? 0 : 1;
}
