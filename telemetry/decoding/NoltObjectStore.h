// NoltObjectStore.h: a reader's string, class-info and object reference lists, with mark and rollback.
#pragma once

#include "telemetry/decoding/NativeClassInfo.h"
#include "telemetry/decoding/RCObj.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NativeNolt {

// Owns the class infos read (the wrappers) and holds one reference on each object appended.
class NoltObjectStore {
public:
    NoltObjectStore() = default;
    NoltObjectStore(const NoltObjectStore&) = delete;
    NoltObjectStore& operator=(const NoltObjectStore&) = delete;
    ~NoltObjectStore() { clear(); }

    void appendString(std::string value) { strings_.push_back(std::move(value)); }
    void appendClassInfo(std::unique_ptr<NativeClassInfo> info) { classInfos_.push_back(std::move(info)); }
    void appendObject(RCObj* object) { objects_.emplace_back(object); }

    // Null out of range.
    const std::string* string(uint32_t index) const { return index < strings_.size() ? &strings_[index] : nullptr; }
    const NativeClassInfo* classInfo(uint32_t index) const
    {
        return index < classInfos_.size() ? classInfos_[index].get() : nullptr;
    }
    RCObj* object(uint32_t index) const { return index < objects_.size() ? objects_[index].get() : nullptr; }

    size_t objectCount() const { return objects_.size(); }
    size_t stringCount() const { return strings_.size(); }
    size_t classInfoCount() const { return classInfos_.size(); }

    void mark();
    void rollback();
    void clear();
    // Releases every object; strings and class infos stay.
    void clearObjects();

private:
    void cutTo(size_t strings, size_t classInfos, size_t objects);

    std::vector<std::string> strings_;
    std::vector<std::unique_ptr<NativeClassInfo>> classInfos_;
    std::vector<RCRef<RCObj>> objects_;
    size_t markedStrings_ = 0;
    size_t markedClassInfos_ = 0;
    size_t markedObjects_ = 0;
};

}
