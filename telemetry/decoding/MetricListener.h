// MetricListener.h: the receiver of the metric objects a runtime sends unasked.
#pragma once

#include <cstdint>

namespace NativeNolt {
// Gives a receiver of metrics one callback for each kind of value, with the metric's name as the
// first argument. The default bodies are empty, so a listener overrides just the kinds it wants
// and the others are dropped without notice. The value types are only declared here, which is
// enough for passing pointers; a listener that looks inside one needs its definition.
class NativeObject;
class NoltArray;
class NoltBuffer;
class NoltDate;
class NoltXML;
template <typename T>
class NoltTypedArray;
}

namespace telemetry {

// Values are lent for the duration of the call.
class MetricListener {
public:
    virtual ~MetricListener() = default;

    // Carries two numbers of the same type, span before delta, so swapped arguments would still
    // compile.
    virtual void onSpan(const char* name, uint64_t span, uint64_t delta) {}
    virtual void onTime(const char* name, uint64_t delta) {}
    virtual void onArray(const char* name, NativeNolt::NoltArray* value) {}
    // The elements are themselves pointers to arrays.
    virtual void onObjectVector(const char* name, NativeNolt::NoltTypedArray<NativeNolt::NoltArray*>* value) {}
    virtual void onDoubleVector(const char* name, NativeNolt::NoltTypedArray<double>* value) {}
    virtual void onUintVector(const char* name, NativeNolt::NoltTypedArray<uint32_t>* value) {}
    virtual void onIntVector(const char* name, NativeNolt::NoltTypedArray<int32_t>* value) {}
    virtual void onByteArray(const char* name, NativeNolt::NoltBuffer* value) {}
    virtual void onObject(const char* name, NativeNolt::NativeObject* value) {}
    virtual void onDate(const char* name, NativeNolt::NoltDate* value) {}
    virtual void onXML(const char* name, NativeNolt::NoltXML* value) {}
    // Also called with null.
    virtual void onString(const char* name, const char* value) {}
    virtual void onDouble(const char* name, double value) {}
    virtual void onBoolean(const char* name, bool value) {}
    virtual void onInteger(const char* name, int32_t value) {}
};

}
