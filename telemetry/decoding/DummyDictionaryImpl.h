// DummyDictionaryImpl.h: a dictionary that consumes its entries and keeps none of them.
#pragma once

#include "telemetry/decoding/NoltDictionary.h"

namespace NativeNolt {

// Once its entries are dropped it holds none, so it is written as an empty dictionary.
class DummyDictionaryImpl final : public NoltDictionary {
public:
    using NoltDictionary::NoltDictionary;

    bool readEntries(NativeObjectInput& input) override;
    void writeEntries(NativeObjectOutput&) override {}
};

}
