// A rectangle value of the database: bounds, two name ids, a modified flag and an id.
#pragma once

#include <cstdint>

namespace telemetry {

struct RectangleRecord {
    int32_t xmin;
    int32_t xmax;
    int32_t ymin;
    int32_t ymax;
    uint32_t nameId;
    uint32_t symbolNameId;
    uint32_t modified;
    uint32_t id;
};
static_assert(sizeof(RectangleRecord) == 32, "rectangle records are 32 bytes");

}
