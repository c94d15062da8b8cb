// The demangler child and its exchange.
#include "app/host/Demangler.h"

#include "platform/debugtrace/DebugTrace.h"
#include "platform/subprocess/PipedSubprocess.h"
#include "platform/subprocess/ProgramSearch.h"
#include "telemetry/capture/MainThreadPump.h"
#include "toolkit/qelcore/filesupport/Dir.h"

#include <chrono>
#include <memory>

namespace pelisca {

namespace {

// Keeps one child process and talks to it a line at a time: a name and a line end go out, and
// bytes come back until the next line end. The exchange stays in step only while each name yields
// one answer, so a name that could break the line is not sent, and a child that fails or is late
// is dropped, not used again. From then on names come back unchanged until StartDemangler runs
// again.
constexpr const char* programName = "c++filt";
constexpr std::size_t longestName = 4096;
constexpr std::size_t longestAnswer = 999;
constexpr auto answerTime = std::chrono::seconds(2);

// Main thread only: the demangler is used synchronously there.
std::unique_ptr<platform::IPipedSubprocess> demangler;

platform::TraceCategory& glueTrace()
{
    static platform::TraceCategory glue("glue", 1);
    return glue;
}

void trace(const char* text)
{
    if (glueTrace().enabled())
        glueTrace().write(text);
}

std::string programPath()
{
    const std::filesystem::path beside = qelcore::filesupport::Dir::AppDir().Path() / programName;
    return (platform::isExecutableFile(beside) ? beside : platform::findProgramOnPath(programName)).string();
}

bool writable(const std::string& name)
{
    // The length 3 keeps the zero byte in the set; the bare literal would end before it.
    return name.size() <= longestName && name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The answer's line, its first 999 bytes kept; nothing when the child fails or is late.
bool readAnswer(std::string& answer)
{
    // One deadline covers the whole line, so bytes that trickle in do not extend it.
    const auto deadline = platform::IPipedSubprocess::Deadline::clock::now() + answerTime;
    for (char byte; demangler->ReadBefore(&byte, 1, deadline);) {
        if (byte == '\n')
            return true;
        // Bytes past the limit are still read, or they would begin the next name's answer.
        if (answer.size() < longestAnswer)
            answer += byte;
    }
    return false;
}

}

void StartDemangler()
{
    StopDemangler();
    auto child = platform::CreatePipedSubprocess({programPath()});
    if (!child->Start()) {
        trace("Failed to launch c++filt");
        telemetry::postTestException("Failed to launch c++filt");
        return;
    }
    // Kept only once started, so a failed launch leaves the pointer null.
    demangler = std::move(child);
}

void StopDemangler()
{
    demangler.reset();
}

bool DemanglerRunning()
{
    return demangler != nullptr;
}

std::string DemangleBrisalName(const std::string& name)
{
    if (demangler && writable(name)) {
        const std::string line = name + '\n';
        std::string answer;
        if (demangler->Write(line.data(), int32_t(line.size())) && readAnswer(answer))
            return answer;
        // A late answer left in the pipe would be taken for the next name's.
        demangler->Kill();
        demangler.reset();
    }
    trace("Failed to demangle Brisal name");
    return name;
}

}
