// NativeNoltContext.h: the serialisation context of one channel: reference tables and class list.
#pragma once

#include <cstdint>
#include <memory>

namespace NativeNolt {

class ClassList;
class NativeNoltContext;
class NoltDictionary;
class NoltObjectStore;
class ReferenceTable;

class DictionaryFactory {
public:
    virtual ~DictionaryFactory() = default;
    virtual NoltDictionary* newDictionary(uint32_t entryCount, bool weakKeys, NativeNoltContext& context) = 0;
};

// Refers to its four parts without owning them; whoever builds the context frees them.
class NativeNoltContext {
public:
    NativeNoltContext() = default;
    NativeNoltContext(const NativeNoltContext&) = default;
    NativeNoltContext& operator=(const NativeNoltContext&) = default;
    virtual ~NativeNoltContext() = default;

    virtual std::unique_ptr<NativeNoltContext> clone() const { return std::make_unique<NativeNoltContext>(*this); }

    ReferenceTable* referenceTable = nullptr;
    NoltObjectStore* objectStore = nullptr;
    ClassList* classList = nullptr;
    DictionaryFactory* dictionaryFactory = nullptr;
};

}
