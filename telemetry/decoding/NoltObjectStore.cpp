// NoltObjectStore.cpp: marks and rollbacks of a reader's reference lists.
#include "telemetry/decoding/NoltObjectStore.h"

#include <algorithm>

namespace NativeNolt {

void NoltObjectStore::mark()
{
    markedStrings_ = strings_.size();
    markedClassInfos_ = classInfos_.size();
    markedObjects_ = objects_.size();
}

void NoltObjectStore::rollback()
{
    cutTo(markedStrings_, markedClassInfos_, markedObjects_);
}

void NoltObjectStore::clear()
{
    cutTo(0, 0, 0);
    mark();
}

void NoltObjectStore::clearObjects()
{
    cutTo(strings_.size(), classInfos_.size(), 0);
    markedObjects_ = 0;
}

void NoltObjectStore::cutTo(size_t strings, size_t classInfos, size_t objects)
{
    strings_.resize(std::min(strings, strings_.size()));
    classInfos_.resize(std::min(classInfos, classInfos_.size()));
    // Released objects may be destroyed, and a destroyed value may release others: take them out first.
    std::vector<RCRef<RCObj>> released;
    if (objects < objects_.size()) {
        released.assign(std::make_move_iterator(objects_.begin() + static_cast<std::ptrdiff_t>(objects)),
            std::make_move_iterator(objects_.end()));
        objects_.resize(objects);
    }
}

}
