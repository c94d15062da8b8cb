// The options of quelt3d-replay that replay through the replay engine: --engine and --edit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace replay {

struct EngineOptions {
    bool enabled = false;          // --engine, or implied by --edit
    std::string vertexFile;        // --edit VERTEX.txt FRAGMENT.txt; empty without it
    std::string fragmentFile;
    std::vector<std::uint64_t> commands;  // N as a list A,B,...
};

// Takes --engine or --edit at argv[i] (with its values) and moves i past them; false when argv[i] is neither.
bool takeEngineOption(int argc, const char* const* argv, int& i, EngineOptions& options);

// A list of command numbers "A,B,..." (digits only; past 64 bits the largest number); none when malformed.
std::optional<std::vector<std::uint64_t>> commandList(const char* text);

}
