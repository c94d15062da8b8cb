// The builder's side of the 3D standby collapser: collapsed commands become synthetic commands of the run.
#pragma once

#include "quelt3d/IThreeDCollapser.h"

#include <cstdint>

namespace telemetry {

class TelemetryDataBase;
class TelemetryDataBaseBuilder;

class MyThreeDCollapserHost final : public quelt3d::IThreeDCollapserHost {
public:
    MyThreeDCollapserHost(TelemetryDataBaseBuilder& builder, TelemetryDataBase& database);

    void receiveCommand(quelt3d::commands::Command3D* command) override;
    // From the run's command arena, whatever the kind.
    void* allocate(std::uint64_t bytes, std::int32_t kind) override;

private:
    TelemetryDataBaseBuilder& builder;
    TelemetryDataBase& database;
    std::uint32_t syntheticCommandName;
};

}
