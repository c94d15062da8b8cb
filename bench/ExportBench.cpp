// The export of a 100,000-frame run as HTML and as CSV under telemetry-script --host --app, beside writing the same
// lines with one io.write each (the figures come from bench/scripts/export.lua).
#include <cstdio>
#include <cstdlib>
#include <string>

int main()
{
    const std::string command =
        std::string(TELEMETRY_SCRIPT) + " --host --app --no-capture " BENCH_SCRIPTS "/export.lua";
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    return status == 0 ? 0 : 1;
}
