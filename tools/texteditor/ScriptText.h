// The texts of texteditor-script: double-quoted with \n \r \t \" \\ and \xHH, split into words and texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace texteditor_script {

struct Token {
    std::string text;
    bool quoted = false;
};

// The tokens of a line up to a '#' outside quotes; nullopt with the reason for a text that does not close or a
// bad escape.
std::optional<std::vector<Token>> Tokenize(const std::string& line, std::string& reason);
// The bytes quoted the same way; bytes outside printable ASCII as \xHH.
std::string Quote(const std::string& bytes);

}
