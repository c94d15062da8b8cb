// A serialisation context together with the reference table, object store and class list it refers to.
#pragma once

#include "telemetry/decoding/ClassListImpl.h"
#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NoltObjectStore.h"
#include "telemetry/decoding/ReferenceTable.h"

namespace telemetry {

struct OwnedNoltContext {
    OwnedNoltContext()
    {
        context.referenceTable = &references;
        context.objectStore = &objects;
        context.classList = &classes;
    }
    OwnedNoltContext(const OwnedNoltContext&) = delete;
    OwnedNoltContext& operator=(const OwnedNoltContext&) = delete;

    NativeNolt::ReferenceTable references;
    NativeNolt::NoltObjectStore objects;
    NativeNolt::ClassListImpl classes;
    NativeNolt::NativeNoltContext context;
};

}
