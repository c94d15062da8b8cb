// RectangleParserTargets.cpp: gathering of rectangle coordinates, region names and bitmap data ids.
#include "telemetry/decoding/RectangleParserTargets.h"

#include "telemetry/decoding/MetricNumbers.h"

namespace telemetry {

// Collects the members of a rectangle-like object into one record, picking the field by comparing
// the member id with interned ids. begin() clears the names and the modified flag, then integers
// and doubles both reach the coordinates through coordinate(), while the derived targets add
// members of their own. A member that matches nothing is ignored.
void RectangleParserTarget::begin()
{
    rectangle_.nameId = 0;
    rectangle_.symbolNameId = 0;
    rectangle_.modified = 0;
}

// Null means that the member is no coordinate, and both callers then drop the value.
int32_t* RectangleParserTarget::coordinate(uint32_t memberId)
{
    if (memberId == names_.xmin)
        return &rectangle_.xmin;
    if (memberId == names_.xmax)
        return &rectangle_.xmax;
    if (memberId == names_.ymin)
        return &rectangle_.ymin;
    if (memberId == names_.ymax)
        return &rectangle_.ymax;
    return nullptr;
}

void RectangleParserTarget::onInteger(uint32_t memberId, int32_t value)
{
    if (int32_t* field = coordinate(memberId))
        *field = value;
}

void RectangleParserTarget::onDouble(uint32_t memberId, double value)
{
    if (int32_t* field = coordinate(memberId))
        *field = truncatedInt32(value);
}

void RegionParserTarget::onBoolean(uint32_t memberId, bool value)
{
    if (memberId == names_.modified)
        rectangle_.modified = value ? 1 : 0;
}

void RegionParserTarget::onString(uint32_t memberId, uint32_t stringId)
{
    if (memberId == names_.name)
        rectangle_.nameId = stringId;
    else if (memberId == names_.symbolName)
        rectangle_.symbolNameId = stringId;
}

void BitmapDataRegionParserTarget::onInteger(uint32_t memberId, int32_t value)
{
    // Tested first because the base class knows only coordinates and would drop the id. The cast
    // keeps all 32 bits: -1 is stored as 4294967295.
    if (memberId == names_.id)
        rectangle_.id = static_cast<uint32_t>(value);
    else
        RectangleParserTarget::onInteger(memberId, value);
}

void BitmapDataRegionParserTarget::onDouble(uint32_t memberId, double value)
{
    if (memberId == names_.id)
        rectangle_.id = low32BitsOf(value);
    else
        RectangleParserTarget::onDouble(memberId, value);
}

}
