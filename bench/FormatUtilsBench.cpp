// The formatting utilities' display names and number texts under telemetry-script --host --app, each
// beside string.format of the same values (the figures come from bench/scripts/format_utils.lua).
#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    const std::string command =
        std::string(TELEMETRY_SCRIPT) + " --host --app --no-capture " BENCH_SCRIPTS "/format_utils.lua";
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    return status == 0 ? 0 : 1;
}
