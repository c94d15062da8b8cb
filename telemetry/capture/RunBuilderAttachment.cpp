// Attaching and detaching a run's builder.
#include "telemetry/capture/RunBuilderAttachment.h"

namespace telemetry {

void attachRunBuilder(std::uint32_t runIndex, TelemetryDataBaseBuilder* builder, RunList& runs)
{
    // True asks for the run exclusively; the guard keeps it until return, so the pointer changes
    // under that hold.
    RunGuard guard(runIndex, true, runs);
    if (Run* run = guard.run())
        run->builder = builder;
}

void detachRunBuilder(std::uint32_t runIndex, RunList& runs)
{
    // Storing null under the same exclusive hold waits out other holders of the run before the
    // builder is freed.
    attachRunBuilder(runIndex, nullptr, runs);
}

}
