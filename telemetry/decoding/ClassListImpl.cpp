// ClassListImpl.cpp: registering and finding class descriptions by name.
#include "telemetry/decoding/ClassListImpl.h"

#include "telemetry/decoding/AnyClassInfo.h"

#include <vector>

namespace NativeNolt {

// Maps class names to class descriptions in table_, and answers a null or unknown name with the
// shared AnyClassInfo. An info belongs to the list only if its deleteWithList() says so; such an
// info is deleted when another replaces it or when the list is destroyed.
ClassListImpl::ClassListImpl() : table_(15)
{
    table_.setMarked(true);
}

ClassListImpl::~ClassListImpl()
{
    // Owned infos are gathered first and deleted after the clear, so the table never holds a
    // pointer to a deleted info.
    std::vector<const NativeClassInfo*> owned;
    table_.forEach([&owned](uint64_t, void* value) {
        auto* info = static_cast<const NativeClassInfo*>(value);
        if (info->deleteWithList())
            owned.push_back(info);
        return true;
    });
    table_.clear();
    for (const NativeClassInfo* info : owned)
        delete info;
}

bool ClassListImpl::registerClass(const NativeClassInfo& info)
{
    void* earlier = nullptr;
    // Looked up before the put, which overwrites the pointer. If the put fails, the earlier info
    // is not deleted.
    table_.find(info.className(), earlier);
    if (!table_.put(info.className(), const_cast<NativeClassInfo*>(&info)))
        return false;
    auto* replaced = static_cast<const NativeClassInfo*>(earlier);
    // Registering the same object again must not delete it, since the table still points to it.
    if (replaced && replaced != &info && replaced->deleteWithList())
        delete replaced;
    return true;
}

const NativeClassInfo* ClassListImpl::findClass(const char* name) const
{
    void* found = nullptr;
    if (name && table_.find(name, found))
        return static_cast<const NativeClassInfo*>(found);
    return &AnyClassInfo::instance();
}

}
