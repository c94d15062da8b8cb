// The names whose metrics the database builder handles itself, interned when it is constructed.
#pragma once

#include "telemetry/database/StringPool.h"

#include <cstdint>

namespace telemetry {

// Declared in the order of interning.
struct BuilderNames {
    explicit BuilderNames(StringPool& pool);

    // Whether id is one of these names; the highest of their ids.
    bool contains(uint32_t id) const;
    uint32_t highest() const;

    uint32_t profEnterTime;
    uint32_t profEnterName;
    uint32_t profExitTime;
    uint32_t profMethodNameMap;
    uint32_t enter;
    uint32_t exit;
    uint32_t zqEvent;
    uint32_t playerRoot;
    uint32_t nextSampleTime;
    uint32_t nextSampleTickTime;
    uint32_t nextSampleTicks;
    uint32_t samplerSample;
    uint32_t timerThreadBuckets;
    uint32_t medianInterval;
    uint32_t maxInterval;
    uint32_t averageInterval;
    uint32_t methodNameMap;
    uint32_t newObject;
    uint32_t updateObject;
    uint32_t newAlloc;
    uint32_t deleteObject;
    uint32_t stackIdMap;
    uint32_t frame;
    uint32_t movieName;
    uint32_t movieDisplayName;
    uint32_t categoryEnable;
    uint32_t categoryDisable;
    uint32_t categoryStart;
    uint32_t categoryStop;
    uint32_t playerPause;
    uint32_t telemetryVersion;
    uint32_t pause;
    uint32_t pseudoFrame;
    uint32_t exitStandby;
    uint32_t collapserPlayerVersion;
    uint32_t playerVersion;
    uint32_t callDepth;
    uint32_t pordashPresent;
};

}
