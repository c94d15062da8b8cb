// Running telemetry-dump from tests: streams written under the temporary folder, the program's exit status and output.
#pragma once

#include <boost/process.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace telemetry::testing {

struct DumpOutcome {
    int status;
    std::string out;
    std::string err;
};

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path writeStream(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Runs a program with the arguments; its output and errors are read back from files under the temporary folder.
inline DumpOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    namespace bp = boost::process;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string out = (dir / "dump.out").string(), err = (dir / "dump.err").string();
    std::filesystem::remove(out);  // the redirection does not truncate
    std::filesystem::remove(err);
    const int status = bp::system(bp::exe = program, bp::args = arguments, bp::std_out > out, bp::std_err > err);
    return {status, readText(out), readText(err)};
}

#ifdef TELEMETRY_DUMP
inline DumpOutcome runDump(const std::vector<std::string>& arguments) { return runProgram(TELEMETRY_DUMP, arguments); }
#endif

}
