// The debug metric log's file and its lines.
#include "telemetry/capture/MetricsLoggerBase.h"

#include "telemetry/capture/Folders.h"
#include "telemetry/capture/TimeStampedName.h"

#include "platform/fileops/OutputStreamFile.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

namespace telemetry {

namespace {

// Opens the log's stream and writes its lines. The constructor chooses between a new file and
// standard output once; logCommand and the derived loggers then pass finished text to writeLine,
// whose mutex keeps lines from different threads whole.
std::unique_ptr<std::ostream> openLogFile(std::string_view name, std::string_view suffix)
{
    const std::filesystem::path folder = getUserDirectory() / "PeliscaDocuments";
    std::filesystem::create_directories(folder);
    return platform::openOutputStreamFile(folder / makeTimeStampedName(name, suffix));
}

}

// ownStream_ is declared before stream_ and so is set first. An empty name still selects a file.
MetricsLoggerBase::MetricsLoggerBase(std::optional<std::string_view> name, std::string_view suffix)
    : ownStream_(name ? openLogFile(*name, suffix) : nullptr), stream_(ownStream_ ? ownStream_.get() : &std::cout)
{
}

MetricsLoggerBase::~MetricsLoggerBase() = default;

void MetricsLoggerBase::writeLine(std::string_view text)
{
    // Level 3 gives six spaces; a negative level counts as 0, since converted to size_t it would
    // ask for an enormous string.
    std::string line(size_t(std::max(indentLevel.load(), 0)) * 2, ' ');
    line.append(text).push_back('\n');
    const std::lock_guard lock(writing_);
    stream_->write(line.data(), std::streamsize(line.size()));
    stream_->flush();
}

void MetricsLoggerBase::logCommand(std::string_view method, std::optional<std::string_view> parameter)
{
    std::string text = "{debug= \"sending command ";
    text.append(method).push_back('(');
    if (parameter)
        text.append(*parameter);
    text.append(")\"},");
    writeLine(text);
}

}
