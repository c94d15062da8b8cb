// DeviceTime.h: the wall time spent inside the software Direct3D 9 device's calls. A program linked with
// `--wrap` of Direct3DCreate9 (see DeviceTime.cpp) hands out devices that forward every call and count it.
#pragma once

#include <cstdint>

namespace threed::bench {

struct DeviceTime {
    std::uint64_t calls = 0;
    double seconds = 0.0;
};

// While off (the start), devices forward their calls without reading the clock.
void setDeviceTiming(bool on);
void resetDeviceTime();
DeviceTime deviceTime();

}
