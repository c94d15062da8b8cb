// NoltArray.h: an array or a single boxed value, kept encoded against tables of its own.
#pragma once

#include "telemetry/decoding/NativeNoltContext.h"
#include "telemetry/decoding/NoltBuffer.h"
#include "telemetry/decoding/NoltObjectStore.h"
#include "telemetry/decoding/RCObj.h"
#include "telemetry/decoding/ReferenceTable.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace NativeNolt {

// Values are kept as their encodings, the associative pairs before the dense values in encoding
// order: a caller that builds an array adds its keyed values before its dense ones.
class NoltArray final : public RCObj {
public:
    // The array's context is a clone of the creator's with the array's own tables.
    NoltArray(const NativeNoltContext& creator, bool isArray);
    ~NoltArray() override;

    bool isArray() const { return isArray_; }
    uint32_t denseCount() const { return denseCount_; }
    uint32_t associativeCount() const { return associativeCount_; }
    // A boxed value: not an array, exactly one dense value.
    bool isBoxedValue() const { return !isArray_ && denseCount_ == 1 && associativeCount_ == 0; }

    // Adds one value: `write` writes exactly one value to the output it is given.
    template <typename Write>
    void add(Write&& write)
    {
        write(partBeingAdded());
        valueAdded();
    }
    // The next value added belongs to this key.
    void addKey(std::string_view key);
    // Reads one value of any type from input and adds it.
    bool addFrom(NativeObjectInput& input);

    // Restarts reading: both parts from their first byte, the array's reader tables emptied.
    void rewind();
    NoltBuffer& associativePart() { return associative_; }
    NoltBuffer& densePart() { return dense_; }
    // Rewinds, reads past the associative part and returns the reader of the dense values.
    NativeObjectInput& values();

    NativeNoltContext& context() { return *context_; }

    // Releases every object the array's tables hold; the encodings stay readable.
    void releaseObjects();

protected:
    void dropReferences() override;

private:
    NativeObjectOutput& partBeingAdded() { return addingKey_ ? static_cast<NativeObjectOutput&>(associative_) : dense_; }
    void valueAdded();

    ReferenceTable references_;
    NoltObjectStore store_;
    std::unique_ptr<NativeNoltContext> context_;
    NoltBuffer dense_;
    NoltBuffer associative_;
    uint32_t denseCount_ = 0;
    uint32_t associativeCount_ = 0;
    bool isArray_;
    bool addingKey_ = false;
};

}
