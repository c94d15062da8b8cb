// The program's options: declared once, parsed from the program's arguments and from a hand-over.
#pragma once

#include <boost/program_options/variables_map.hpp>

#include <string>
#include <vector>

namespace pelisca {

// Parses the tokens (the arguments after the program name) into the map. False only for a syntax error
// whose token is one of the fatal ones ("testdataroot", "outputroot", "xmlOutput", "htmlOutput"); every other
// error is traced, a syntax error is posted as a test exception, and the map keeps what was stored before it.
bool ParseCommandlineArgs(const std::vector<std::string>& tokens, boost::program_options::variables_map& map);

// Whether the option was given with a value that could be read.
bool HasOption(const boost::program_options::variables_map& map, const char* name);
// The option's text, "" when absent or not a text.
std::string OptionText(const boost::program_options::variables_map& map, const char* name);
// The options given with a value that could be read.
size_t CountOptions(const boost::program_options::variables_map& map);

}
