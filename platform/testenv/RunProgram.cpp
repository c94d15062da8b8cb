// Running another program from a test, through files for its input, output and errors.
#include "platform/testenv/RunProgram.h"

#include <boost/process.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace platform::testenv {

namespace {

namespace bp = boost::process;
namespace fs = std::filesystem;

// The test's environment with the setting's changes.
bp::environment environmentOf(const ProgramSetting& setting)
{
    bp::environment environment = boost::this_process::environment();
    for (const auto& [name, value] : setting.environment) {
        if (value.empty())
            environment.erase(name);
        else
            environment[name] = value;
    }
    return environment;
}

// Names for one run's files, apart from every other run's in this and other test processes.
fs::path runFiles()
{
    static std::atomic<unsigned> runs{0};
    return fs::temp_directory_path() / ("program-run-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
}

}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

ProgramOutcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const ProgramSetting& setting)
{
    const fs::path files = runFiles();
    const std::string in = files.string() + ".in", out = files.string() + ".out", err = files.string() + ".err";
    std::ofstream(in, std::ios::binary) << setting.input;
    const fs::path folder = setting.folder.empty() ? fs::current_path() : setting.folder;
    const int status = bp::system(bp::exe = program, bp::args = arguments, bp::start_dir = folder.string(),
                                  environmentOf(setting), bp::std_in < in, bp::std_out > out, bp::std_err > err);
    ProgramOutcome outcome{status, readText(out), readText(err)};
    for (const std::string& file : {in, out, err})
        fs::remove(file);
    return outcome;
}

}
