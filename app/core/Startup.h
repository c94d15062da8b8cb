// The program's start after its options are parsed: the options read into the App and the run flags, the
// application started, the file opened, and the test automation started.
#pragma once

#include <boost/program_options/variables_map.hpp>

#include <string>

namespace pelisca {

class App;

// False when the application did not start or the test automation failed to start.
bool AppStartup(App& app, const boost::program_options::variables_map& options, const std::string& workingFolder);

// Ends the event loop on command 105 once the scripts allow it.
void AddExitCommand(App& app);

}
