// TelemetryClassRegistry.h: the class descriptions of the messages exchanged with a runtime.
#pragma once

namespace NativeNolt {
class ClassList;
class NativeClassInfo;
}

namespace telemetry::TelemetryClassRegistry {

const NativeNolt::NativeClassInfo& value();
const NativeNolt::NativeClassInfo& span();
const NativeNolt::NativeClassInfo& time();
const NativeNolt::NativeClassInfo& response();
const NativeNolt::NativeClassInfo& error();
// Requests are only written: this info makes no objects.
const NativeNolt::NativeClassInfo& request();

// Registers ".value", ".span", ".time", ".response" and ".error".
void registerReadable(NativeNolt::ClassList& list);

}
