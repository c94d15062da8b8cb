// NoltStreamReader.h: the restartable push decoder of the Nolt 3 object stream.
#pragma once

#include "telemetry/decoding/CarryBuffer.h"
#include "telemetry/decoding/INOLTParserTarget.h"
#include "telemetry/decoding/NoltBlockInput.h"
#include "telemetry/decoding/NoltInputView.h"
#include "telemetry/decoding/NoltMarker.h"
#include "telemetry/decoding/NoltReaderLimits.h"
#include "telemetry/decoding/NoltTrait.h"
#include "telemetry/decoding/NoltValueScan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace telemetry {

// `Sink` has the calls of INOLTParserTarget; a final class whose calls are visible where the reader
// is instantiated has them inlined into the grammar. The members are defined in NoltStreamReaderImpl.h.
template <class Sink>
class BasicNoltStreamReader {
public:
    explicit BasicNoltStreamReader(Sink& sink, const NoltReaderLimits& limits = {});
    BasicNoltStreamReader(const BasicNoltStreamReader&) = delete;
    BasicNoltStreamReader& operator=(const BasicNoltStreamReader&) = delete;

    // Decodes every whole top-level value, keeps the incomplete tail and returns the number of
    // bytes of complete values since construction. A value that ran short is read again from its
    // start as soon as it is whole, which a walk over its bytes as they arrive finds (or as soon as
    // the walk meets what the reader rejects). Should the reader still find it short, the walk is
    // left and the value is read again once the bytes it lacked have arrived and, after that, once
    // the carried tail has doubled or while it is short. Malformed input raises
    // UnparsableTelemetryData; after any exception the stream is abandoned and further calls
    // raise it again.
    uint64_t feed(const uint8_t* bytes, size_t count);
    // The stream has ended: the carried tail is read once more; returns the bytes of complete values.
    uint64_t finish();

    size_t carryCapacity() const { return carry_.capacity(); }
    size_t carriedLength() const { return carriedLength_; }

private:
    static constexpr size_t kInitialBufferSize = 1000;
    static constexpr size_t kCarryGrowthStep = 10000;
    // A carried tail up to this length is read again whenever its value may be complete.
    static constexpr size_t kShortTail = 4096;
    // The most members of an object of a known trait that a sink taking scalar objects gets whole.
    static constexpr uint32_t kMaxScalarObjectMembers = 4;
    // The most byte arrays and vectors of one top-level value that references can deliver again.
    static constexpr size_t kMaxKeptRuns = 65536;

    using Trait = NoltTrait;

    // Raised where the block input meets a reference to a byte array or vector: the value is read
    // again through the view, which keeps them.
    struct RunReferenceMet {};

    // A byte array or vector of the top-level value being read, by its index among the value's
    // composites, which the writer numbers in the order it begins them.
    struct KeptRun {
        uint32_t index;
        uint8_t marker;
        bool fixed;
        uint32_t count;
        const uint8_t* bytes;
    };

    // Counts an event; false when it was already delivered by an earlier attempt at this value.
    template <class Input> bool counts();
    // The grammar, over the carried tail and block (NoltInputView) or over the block alone
    // (NoltBlockInput).
    template <class Input> bool readTopLevelValue(Input& input);
    void rewindTo(uint64_t counterAtStart);
    template <class Input> void readValue(Input& input, uint32_t depth);
    template <class Input> void readMember(Input& input, uint32_t depth);
    template <class Input> bool readScalar(Input& input, uint8_t marker);
    template <class Input> void readComposite(Input& input, uint8_t marker, uint32_t depth);
    template <class Input> Input readCompositeApart(Input input, uint8_t marker, uint32_t depth);
    template <class Input> uint32_t readString(Input& input);
    template <class Input> void readObject(Input& input, uint32_t depth);
    // True when it ended the object itself.
    template <class Input> bool readObjectOfTrait(Input& input, int32_t index, uint32_t depth);
    template <class Input> void readObjectWithInlineTraits(Input& input, int32_t flags, uint32_t depth);
    // A byte array or vector after its marker, inline or a reference to one read before.
    template <class Input> void readRun(Input& input, uint8_t marker);
    uint32_t readVectorLength(int32_t header);
    // Bytes per element of the run of a marker.
    static size_t runWidth(uint8_t marker)
    {
        const NoltMarker kind = static_cast<NoltMarker>(marker);
        return kind == NoltMarker::byteArray ? 1 : kind == NoltMarker::doubleVector ? 8 : 4;
    }
    // The run's bytes stay at hand until the top-level value ends; those assembled in the scratch
    // buffer are copied.
    void forgetKeptRuns();
    void keepRun(uint32_t index, uint8_t marker, const uint8_t* bytes, uint32_t count, bool fixed);
    const KeptRun* findKeptRun(int32_t header, uint8_t marker) const;
    void deliverRun(uint8_t marker, const uint8_t* bytes, uint32_t count, bool fixed);
    template <class Input>
    void readMembers(Input& input, const std::vector<uint32_t>& names, uint32_t first, uint32_t count,
        uint32_t depth);
    template <class Input> void readDynamicMembers(Input& input, uint32_t depth);
    // The strings an object handed over whole sends for the first time, in order. They enter the
    // string table only once the members that carry them are delivered, so an object cut short
    // leaves the table as it was.
    struct NewStrings {
        uint32_t ids[kMaxScalarObjectMembers];
        uint32_t count = 0;
    };

    // An object of a known trait, handed to the sink whole when its members are scalars (true);
    // from the first member that is not, read member by member.
    template <class Input> bool readScalarObject(Input& input, const Trait& trait, uint32_t depth);
    // False, with the input anywhere, for a member value that must be read the general way.
    template <class Input> bool readRunMember(Input& input, NoltScalar& value, NewStrings& newStrings);
    template <class Input>
    bool readNewRunString(Input& input, int32_t length, NoltScalar& value, NewStrings& newStrings);
    void enterNewStrings(const NewStrings& newStrings);
    void deliverScalarRun(uint32_t first, const NoltScalar* values, uint32_t count);
    uint64_t decode(const uint8_t* bytes, size_t count);
    // Defined by an explicit specialization for each sink, see readValues.
    bool readBlock(NoltBlockInput block);
    // Reads the top-level values until the input is used up; false when one ran short.
    template <class Input> bool readValues(Input input);
    void keepTail(const NoltInputView::Position& start, size_t missing);
    // Begins or resumes the walk over the carried value; `readAgain`: the carried value ran short again.
    void walkCarriedValue(bool readAgain);
    // The walk goes on over a block; the carried value is read again once it is found whole.
    void walkBlock(const uint8_t* bytes, size_t count);
    // Room for `length` carried bytes, the first `kept` of them as they were.
    void reserveCarry(size_t length, size_t kept);
    void appendToCarry(const uint8_t* bytes, size_t count);
    void checkValueSize(uint64_t bytes) const
    {
        if (bytes > limits_.maxValueBytes)
            rejectValueSize(bytes);
    }
    [[noreturn]] void rejectValueSize(uint64_t bytes) const;
    [[noreturn]] static void reject(const std::string& reason);

    Sink& sink_;
    NoltReaderLimits limits_;
    NoltInputView input_;
    std::vector<uint8_t> scratch_;
    CarryBuffer carry_;
    size_t carriedLength_ = 0;
    size_t retryAt_ = 0;  // the carried length at which the carried value is read again
    size_t valueEnd_ = 0;  // the carried length the carried value's last attempt needed at least
    NoltValueScan scan_;  // the walk that finds the carried value's end
    std::vector<Trait> traits_;
    std::vector<uint32_t> traitMembers_;
    std::vector<uint32_t> strings_;
    // Object references count from each top-level value's start, as the writer's table restarts
    // with each message; a reference to a byte array or vector delivers it again. Only the view
    // counts and keeps: the block input leaves a value that holds such a reference to it.
    uint32_t composites_ = 0;
    std::vector<KeptRun> keptRuns_;
    std::vector<std::vector<uint8_t>> keptCopies_;
    const uint8_t* readAgainFrom_ = nullptr;  // the start of a block's value that the view reads again
    uint64_t eventCounter_ = 0;
    uint64_t deliveredMark_ = 0;  // events up to this one were delivered by an earlier attempt
    uint64_t consumedTotal_ = 0;
    bool abandoned_ = false;
};

using NoltStreamReader = BasicNoltStreamReader<INOLTParserTarget>;
template <>
bool BasicNoltStreamReader<INOLTParserTarget>::readBlock(NoltBlockInput block);
extern template class BasicNoltStreamReader<INOLTParserTarget>;

}
