// Text of one device call for the test call log: the call's name and its arguments.
#include "platform/d3d9/CallLog.h"

#include <cstdio>

namespace d3d9sw {

// Overloads turn call arguments into short text: a null pointer becomes "null", and structures
// become their numbers in brackets, separated by blanks. Viewport depths and vectors go through
// the float overload, so floats look the same throughout.
std::string describeArgument(const RECT* rect)
{
    if (!rect)
        return "null";
    return "(" + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " + std::to_string(rect->right) +
           " " + std::to_string(rect->bottom) + ")";
}

std::string describeArgument(const POINT* point)
{
    return point ? "(" + std::to_string(point->x) + " " + std::to_string(point->y) + ")" : "null";
}

std::string describeArgument(const D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return "null";
    return "(" + std::to_string(viewport->X) + " " + std::to_string(viewport->Y) + " " +
           std::to_string(viewport->Width) + " " + std::to_string(viewport->Height) + " " +
           describeArgument(viewport->MinZ) + " " + describeArgument(viewport->MaxZ) + ")";
}

std::string describeArgument(const FloatVectors& vectors)
{
    if (!vectors.data)
        return "null";
    std::string text = "[";
    // Each vector has four floats, so a count of 2 gives eight numbers; a count of 0 gives "[]".
    for (UINT i = 0; i < vectors.count * 4; ++i)
        text += (i ? " " : "") + describeArgument(vectors.data[i]);
    return text + "]";
}

std::string describeArgument(float value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 1.0f becomes "1" and 0.1f "0.1".
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string describeObject(const DeviceObject* object)
{
    return object ? "#" + std::to_string(object->id()) : "null";
}

}
