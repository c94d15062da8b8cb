// Running another program from a test, through files for its output and errors.
#include "platform/testenv/RunProgram.h"

#include <boost/process.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::testenv {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    namespace bp = boost::process;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string out = (dir / "dump.out").string(), err = (dir / "dump.err").string();
    std::filesystem::remove(out);  // the redirection does not truncate
    std::filesystem::remove(err);
    const int status = bp::system(bp::exe = program, bp::args = arguments, bp::std_out > out, bp::std_err > err);
    return {status, readText(out), readText(err)};
}

}
