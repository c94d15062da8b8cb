// ValueMetricParserTargets.cpp: gathering of a metric's value and its commit by the value's kind.
#include "telemetry/decoding/ValueMetricParserTargets.h"

#include "telemetry/database/TelemetryDataBaseBuilder.h"
#include "telemetry/decoding/MemoryMetricParserTargets.h"
#include "telemetry/decoding/RectangleParserTargets.h"
#include "telemetry/decoding/SampleParserTarget.h"
#include "telemetry/decoding/ThreeD_Command_ParserTarget.h"

#include <utility>

namespace telemetry {

namespace {

// Turns the value gathered for a metric into the builder call for its kind. The on... handlers
// fill value_, and commit() visits it with one lambda per alternative, joined into a single
// visitor by Overloaded. A value that is an object arrives as a pointer to its own target, whose
// class decides what is added. takeScalarObject serves objects made only of scalars: the common
// name and value pair goes straight to the builder, and other shapes run through the memberwise
// path.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets Overloaded{...} deduce its base classes from the lambdas, whose types cannot be written
// out.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}

// A span is added even without a usable value: an absent value and a child that is not a rectangle
// both end in a plain addSpan, so the timing is kept.
void SpanValueMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    std::visit(Overloaded{
                   [&](std::monostate) { builder->addSpan(name_, span_, delta_); },
                   [&](bool value) { builder->addSpanBoolValue(name_, span_, delta_, value); },
                   [&](int32_t value) { builder->addSpanIntValue(name_, span_, delta_, value); },
                   [&](double value) { builder->addSpanDoubleValue(name_, span_, delta_, value); },
                   [&](StringValue value) { builder->addSpanStringValue(name_, span_, delta_, value.id); },
                   [&](ChildValue child) {
                       if (const auto* rectangle = dynamic_cast<const RectangleParserTarget*>(child))
                           builder->addSpanRectangleValue(name_, span_, delta_, rectangle->rectangle());
                       else
                           builder->addSpan(name_, span_, delta_);
                   },
               },
        value_);
}

// Every shape through this class's own member calls, bound at compile time.
void SpanValueMetricParserTarget::takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
    TelemetryDataBaseBuilder* builder)
{
    takeScalarObjectMemberwise(*this, memberIds, values, count, builder);
}

// A metric without a value is stored as the integer 0, so its name still gets an entry.
void ValueMetricParserTarget::commit(TelemetryDataBaseBuilder* builder)
{
    std::visit(Overloaded{
                   [&](std::monostate) { builder->addIntValue(name_, 0); },
                   [&](bool value) { builder->addBoolValue(name_, value); },
                   [&](int32_t value) { builder->addIntValue(name_, value); },
                   [&](double value) { builder->addDoubleValue(name_, value); },
                   [&](StringValue value) { builder->addStringValue(name_, value.id); },
                   [&](ChildValue child) { commitChild(*builder, child); },
                   [&](const UintVectorRef& vector) {
                       builder->addUintArrayValue(name_, vector->data(), vector->length());
                   },
                   [&](const DoubleArrayValue& array) {
                       builder->addDoubleVectorValue(name_, array.values.get(), array.count);
                   },
                   [&](const ByteArrayValue& array) {
                       builder->addStringList(name_, array.bytes.data(), static_cast<uint32_t>(array.bytes.size()));
                   },
               },
        value_);
    // Drops the storage now instead of at the next begin(). The double and byte arrays are freed
    // here, so the pointers lent to the builder above are good only up to this line.
    value_ = std::monostate();
}

void ValueMetricParserTarget::takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
    TelemetryDataBaseBuilder* builder)
{
    // The shortcut needs exactly two members, a string name first and the value second. The count
    // is tested first, which keeps the index 1 accesses in range. The same members in reverse
    // order take the memberwise path.
    if (count != 2 || memberIds[0] != names_.name || values[0].kind != NoltScalar::Kind::string ||
        memberIds[1] != names_.value)
        return takeScalarObjectMemberwise(*this, memberIds, values, count, builder);
    const NoltScalar& value = values[1];
    // name_ is set inside the cases, not before the switch, so the memberwise path in the default
    // case starts from an untouched target. The shortcut never writes value_.
    switch (value.kind) {
    case NoltScalar::Kind::integer:
        name_ = values[0].stringId;
        return builder->addIntValue(name_, value.integer);
    case NoltScalar::Kind::doubleValue:
        name_ = values[0].stringId;
        return builder->addDoubleValue(name_, value.doubleValue);
    case NoltScalar::Kind::string:
        name_ = values[0].stringId;
        return builder->addStringValue(name_, value.stringId);
    default:
        return takeScalarObjectMemberwise(*this, memberIds, values, count, builder);
    }
}

// The dispatcher's skip target stands for a recorded 3D call that is not kept: it adds nothing.
void ValueMetricParserTarget::commitChild(TelemetryDataBaseBuilder& builder, IObjectTarget* child)
{
    // Must come before the casts: a target that matches none of them ends in the last branch and
    // would be recorded as the integer 0.
    if (child == &owner()->skipTarget())
        return;
    if (auto* call = dynamic_cast<ThreeD_Command_ParserTarget*>(child)) {
        // A call target without a command adds nothing, not even a 0.
        if (quelt3d::commands::Command3D* command = call->getCommand())
            builder.addThreeDCommand(name_, command);
    } else if (const auto* rectangle = dynamic_cast<const RectangleParserTarget*>(child)) {
        builder.addRectangleValue(name_, rectangle->rectangle());
    } else if (auto* sample = dynamic_cast<SampleParserTarget*>(child)) {
        // The data is first filed under this metric's name; then the child commits itself to the
        // same builder. Memory records below follow the same two steps.
        builder.addSamplerSample(name_, sample->sampleData());
        sample->commit(&builder);
    } else if (auto* memory = dynamic_cast<MemoryMetricParserTarget*>(child)) {
        builder.addMemoryMetricData(name_, memory->metricData());
        memory->commit(&builder);
    } else {
        // A child of any other class is stored as 0, just like a metric without a value.
        builder.addIntValue(name_, 0);
    }
}

void ValueMetricParserTarget::onByteArray(uint32_t memberId, const uint8_t* bytes, uint32_t length)
{
    if (memberId == names_.value)
        value_ = ByteArrayValue{std::vector<char>(bytes, bytes + length)};
}

void ValueMetricParserTarget::onUintVector(uint32_t memberId, UintVectorRef vector)
{
    // Moves the reference into value_. A vector for another member is ignored.
    if (memberId == names_.value)
        value_ = std::move(vector);
}

void ValueMetricParserTarget::onDoubleVector(uint32_t memberId, std::unique_ptr<double[]> values, uint32_t count)
{
    // Takes over the array. For another member, values goes out of scope and frees it.
    if (memberId == names_.value)
        value_ = DoubleArrayValue{std::move(values), count};
}

}
