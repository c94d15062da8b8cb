// vuld-tool: assembles, disassembles, validates, links, legalises and translates Vuld programs from files.
#include "quelt3d/shaders/Assembler.h"
#include "quelt3d/shaders/Disassembler.h"
#include "quelt3d/shaders/Legaliser.h"
#include "quelt3d/shaders/ProgramUsage.h"
#include "quelt3d/shaders/ShaderBuilderD3D9.h"
#include "quelt3d/shaders/SoftwareDeviceD3D9.h"
#include "quelt3d/shaders/Validator.h"
#include "quelt3d/shaders/VuldFormat.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quelt3d::shaders;

// The first argument selects a handler, which checks its own arguments, reads its input files
// whole, calls the shader library and returns one of these statuses. Handlers other than
// disassemble end by printing a single result line. File trouble is thrown as FileFailure from
// readFile or writeFile and caught only in main, so handlers do not test for it. Errors found in a
// program become a result line and status 3.
enum Status { statusOk = 0, statusUnreadable = 1, statusUsage = 2, statusVuldError = 3 };

// Thrown by value; what must point at a string that outlives the throw, such as the literals used
// here.
struct FileFailure {
    std::string path;
    const char* what;
};

int usage()
{
    std::cerr << "usage: vuld-tool asm vertex|fragment IN.txt OUT.bin\n"
                 "       vuld-tool disasm [--rgba] IN.bin\n"
                 "       vuld-tool validate [--internal] [--highest N] IN.bin\n"
                 "       vuld-tool link VERTEX.bin FRAGMENT.bin\n"
                 "       vuld-tool legalise FLAGS IN.bin OUT.bin\n"
                 "       vuld-tool d3d9 [--strict] vertex|fragment IN.bin OUT.bin\n";
    return statusUsage;
}

// An empty file is not a failure and gives an empty string, leaving the library call to judge it.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileFailure{path, "cannot be read"};
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw FileFailure{path, "cannot be read"};
    return content;
}

void writeFile(const std::string& path, const std::uint8_t* bytes, std::size_t length)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
    // Closed before the test so that a failed write of buffered bytes is noticed. A failed open
    // also leaves the stream in error, so one check covers all three steps.
    out.close();
    if (!out)
        throw FileFailure{path, "cannot be written"};
}

// The pointer is valid only while content lives unchanged, so callers keep the string in a named
// local.
const std::uint8_t* bytesOf(const std::string& content) { return reinterpret_cast<const std::uint8_t*>(content.data()); }

// Prints to standard output and hands the status back, so a handler can finish in one statement.
int result(const std::string& line, int status)
{
    std::cout << line << '\n';
    return status;
}

std::optional<std::uint8_t> programTypeNamed(const std::string& name)
{
    if (name == "vertex")
        return vertexProgram;
    if (name == "fragment")
        return fragmentProgram;
    return std::nullopt;
}

int assemble(const std::vector<std::string>& args)
{
    // The count is tested before args[0] is touched; a wrong count and an unknown type both end in
    // the usage text.
    const std::optional<std::uint8_t> type = args.size() == 3 ? programTypeNamed(args[0]) : std::nullopt;
    if (!type)
        return usage();
    const std::string text = readFile(args[1]);
    std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
    const VuldError error = Assemble(text.c_str(), *type, bytes, length);
    // Takes ownership at once, so the array is freed even if writeFile throws.
    const std::unique_ptr<std::uint8_t[]> owned(bytes);
    // Depends on bytes being returned, not on the error code: if Assemble gives both, the file is
    // written and the status is still 3.
    if (owned)
        writeFile(args[2], owned.get(), length);
    if (error.code == 0)
        return result("ok", statusOk);
    return result("error " + std::to_string(error.code) + " " + std::to_string(error.position) + " "
            + std::to_string(error.length) + " " + std::to_string(error.shaderType),
        statusVuldError);
}

int disassemble(const std::vector<std::string>& args)
{
    const bool rgba = args.size() == 2 && args[0] == "--rgba";
    // The size test comes first and keeps back() off an empty list. A lone "--rgba" has the right
    // count but is refused as a file name by the prefix test.
    if (args.size() != (rgba ? 2u : 1u) || args.back().rfind("--", 0) == 0)
        return usage();
    const std::string program = readFile(args.back());
    const std::unique_ptr<char[]> text(Disassemble(bytesOf(program), program.size(), rgba));
    std::cout << text.get();
    return statusOk;
}

int validate(const std::vector<std::string>& args)
{
    bool internal = false;
    unsigned long highest = 2;
    std::size_t i = 0;
    // Stops before the last argument, which is kept for IN.bin. For "--highest 3 in.bin" the
    // number moves i to 1, the loop step to 2, and args[2] is the file.
    for (; i + 1 < args.size(); ++i) {
        if (args[i] == "--internal") {
            internal = true;
        } else if (args[i] == "--highest" && i + 2 < args.size()) {
            char* end = nullptr;
            highest = std::strtoul(args[++i].c_str(), &end, 10);
            // The bound keeps the cast to 32 bits exact. Where unsigned long has 64 bits it also
            // refuses "-1", which strtoul wraps to a huge value.
            if (args[i].empty() || *end != '\0' || highest > 0xFFFFFFFFul)
                return usage();
        } else {
            return usage();
        }
    }
    // With no arguments i + 1 is 1 and the size 0, so args[i] is not read.
    if (i + 1 != args.size() || args[i].rfind("--", 0) == 0)
        return usage();
    const std::string program = readFile(args[i]);
    // Declared outside the try block so that the catch can print the instruction recorded before
    // ValidateProgram threw its int code.
    ValidationRecord record;
    try {
        ValidateProgram(bytesOf(program), program.size(), internal, std::uint32_t(highest), record);
    } catch (int code) {
        return result("error " + std::to_string(code) + " instruction " + std::to_string(record.instruction),
            statusVuldError);
    }
    return result("ok", statusOk);
}

int link(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage();
    const std::string vertex = readFile(args[0]);
    const std::string fragment = readFile(args[1]);
    const VuldError error = ValidateLinkage(bytesOf(vertex), vertex.size(), bytesOf(fragment), fragment.size());
    if (error.code == 0)
        return result("ok", statusOk);
    return result("error " + std::to_string(error.code), statusVuldError);
}

int legaliseProgram(const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[0].empty())
        return usage();
    char* end = nullptr;
    // FLAGS is hexadecimal, with or without 0x: "1F" gives 31.
    const unsigned long long flags = std::strtoull(args[0].c_str(), &end, 16);
    if (*end != '\0' || args[0][0] == '-')
        return usage();
    const std::string program = readFile(args[1]);
    std::vector<std::uint8_t> rewritten;
    if (!LegaliseProgram(bytesOf(program), program.size(), flags, rewritten))
        return result("failed", statusVuldError);
    // An empty result means there was nothing to rewrite. OUT.bin is not written, though the
    // status is 0, so a caller has to go on using IN.bin.
    if (rewritten.empty())
        return result("unchanged", statusOk);
    writeFile(args[2], rewritten.data(), rewritten.size());
    return result("ok", statusOk);
}

int errorResult(int code) { return result("error " + std::to_string(code), statusVuldError); }

// Validates, translates, checks the limits and creates the shader on a software device.
int translateForDirect3D9(const std::vector<std::string>& args)
{
    // Shifts the other positions: with --strict there are four arguments and the type is args[1],
    // otherwise three and args[0].
    const bool strict = !args.empty() && args[0] == "--strict";
    const std::size_t first = strict ? 1 : 0;
    const std::optional<std::uint8_t> type =
        args.size() == first + 3 ? programTypeNamed(args[first]) : std::nullopt;
    if (!type)
        return usage();
    const std::string program = readFile(args[first + 1]);
    ValidationRecord record;
    try {
        // Uses fixed settings, not internal and highest 2, which are also the defaults of the
        // validate command.
        ValidateProgram(bytesOf(program), program.size(), false, 2, record);
    } catch (int code) {
        return errorResult(code);
    }
    IDirect3DDevice9* device = CreateSoftwareDevice();
    if (!device)
        return errorResult(vuldErrors::translationFailed);
    ShaderBuilderD3D9 builder(strict, false);
    builder.setDevice(*device);
    // Gives up the tool's own reference; from here on the device is reached only through the
    // builder.
    device->Release();
    ProgramUsage usage{};
    AnalyzeProgram(bytesOf(program), program.size(), usage);
    if (!builder.translate(*type, bytesOf(program), program.size(), usage))
        return errorResult(vuldErrors::translationFailed);
    const std::vector<std::uint32_t>& tokens = builder.shader()->tokenStream(*type);
    std::vector<std::uint8_t> bytes;
    // Writes each token low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34
    // 12.
    for (std::uint32_t token : tokens)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(std::uint8_t(token >> shift));
    // Written before the limits are checked, so a program over the limits leaves an output file as
    // well as status 3.
    writeFile(args[first + 2], bytes.data(), bytes.size());
    VuldError error;
    if (!builder.checkLimits(error, *type == vertexProgram))
        return errorResult(error.code);
    const ShaderMeasure measure = builder.measure();
    if (!builder.takeShader())
        return errorResult(vuldErrors::translationFailed);
    return result("ok " + std::to_string(measure.slots) + " " + std::to_string(measure.arithmetic) + " "
            + std::to_string(measure.texture),
        statusOk);
}

}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Covers every handler, but catches only file failures; the int codes of ValidateProgram are
    // caught where it is called.
    try {
        if (command == "asm")
            return assemble(args);
        if (command == "disasm")
            return disassemble(args);
        if (command == "validate")
            return validate(args);
        if (command == "link")
            return link(args);
        if (command == "legalise")
            return legaliseProgram(args);
        if (command == "d3d9")
            return translateForDirect3D9(args);
    } catch (const FileFailure& failure) {
        std::cerr << "vuld-tool: " << failure.path << " " << failure.what << '\n';
        return statusUnreadable;
    }
    // Reached when the command matches none of the names above.
    return usage();
}
