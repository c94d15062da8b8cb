// NoltArray.cpp: adding encoded values to an array and reading them back.
#include "telemetry/decoding/NoltArray.h"

namespace NativeNolt {

namespace {

std::unique_ptr<NativeNoltContext> ownContext(const NativeNoltContext& creator, ReferenceTable& references,
    NoltObjectStore& store)
{
    std::unique_ptr<NativeNoltContext> context = creator.clone();
    context->referenceTable = &references;
    context->objectStore = &store;
    return context;
}

}

// The initializers run in the order the class declares the fields: both tables exist before the
// context points at them, and the context before the buffers take its raw pointer.
NoltArray::NoltArray(const NativeNoltContext& creator, bool isArray)
    : context_(ownContext(creator, references_, store_)), dense_(context_.get()), associative_(context_.get()),
      isArray_(isArray)
{
}

NoltArray::~NoltArray()
{
    dropReferences();
}

void NoltArray::dropReferences()
{
    releaseObjects();
}

void NoltArray::releaseObjects()
{
    store_.clear();
    references_.clearObjects();
}

void NoltArray::addKey(std::string_view key)
{
    associative_.writeStringBody(key);
    // Sends the next value behind its key; valueAdded() then clears it.
    addingKey_ = true;
}

void NoltArray::valueAdded()
{
    if (addingKey_)
        ++associativeCount_;
    else
        ++denseCount_;
    addingKey_ = false;
}

bool NoltArray::addFrom(NativeObjectInput& input)
{
    if (!input.copyValue(partBeingAdded()))
        return false;
    valueAdded();
    return true;
}

void NoltArray::rewind()
{
    // Rereading from the first byte fills the lists again, so leftover entries would shift the
    // indexes that references use.
    store_.clear();
    for (NoltBuffer* part : {&associative_, &dense_}) {
        part->setReadPosition(0);
        part->resetStatus();
    }
}

NativeObjectInput& NoltArray::values()
{
    rewind();
    std::string key;
    for (uint32_t pair = 0; pair < associativeCount_; ++pair) {
        // The pairs are read through, not jumped over, since dense values may refer to entries the
        // pairs put in the tables.
        if (!associative_.readStringBody(key) || !associative_.skipValue())
            break;
    }
    return dense_;
}

}
