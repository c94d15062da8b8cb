// RequestListener.h: the receiver of the reply to one numbered request.
#pragma once

#include <cstdint>

namespace NativeNolt {
class NativeObject;
class NoltArray;
class NoltBuffer;
class NoltDate;
class NoltDictionary;
class NoltXML;
template <typename T>
class NoltTypedArray;
}

namespace telemetry {

// One operation per kind of result; the channel calls one of them, then deletes the listener.
// Values are lent for the duration of the call.
class RequestListener {
public:
    virtual ~RequestListener() = default;

    virtual void onArray(int32_t id, NativeNolt::NoltArray* value) {}
    virtual void onDictionary(int32_t id, NativeNolt::NoltDictionary* value) {}
    virtual void onObjectVector(int32_t id, NativeNolt::NoltTypedArray<NativeNolt::NoltArray*>* value) {}
    virtual void onDoubleVector(int32_t id, NativeNolt::NoltTypedArray<double>* value) {}
    virtual void onUintVector(int32_t id, NativeNolt::NoltTypedArray<uint32_t>* value) {}
    virtual void onIntVector(int32_t id, NativeNolt::NoltTypedArray<int32_t>* value) {}
    virtual void onByteArray(int32_t id, NativeNolt::NoltBuffer* value) {}
    virtual void onObject(int32_t id, NativeNolt::NativeObject* value) {}
    virtual void onDate(int32_t id, NativeNolt::NoltDate* value) {}
    virtual void onXML(int32_t id, NativeNolt::NoltXML* value) {}
    // Also called with null.
    virtual void onString(int32_t id, const char* value) {}
    virtual void onDouble(int32_t id, double value) {}
    virtual void onInteger(int32_t id, int32_t value) {}
    virtual void onBoolean(int32_t id, bool value) {}
    virtual void onError(int32_t id, int32_t code, const char* message, NativeNolt::NoltArray* data) {}
};

}
