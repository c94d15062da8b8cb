// telemetryValue.h: a ".value" object: a metric name and a value of one of several kinds.
#pragma once

#include "telemetry/decoding/NoltArray.h"
#include "telemetry/decoding/telemetryMessage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace telemetry {

// Holds a name and a tagged value: kind_ tells which of the typed fields is current. The setters
// for values store the field and its kind together, and the stream reader does the same, so the
// two must be changed as a pair. Fields of other kinds are not cleared, which is why a caller has
// to look at kind() before trusting a getter.
class telemetryValue final : public telemetryMessage {
public:
    enum class Kind : uint8_t { none = 255, boolean = 3, integer = 4, doubleValue = 5, string = 6, holder = 10 };

    const NativeNolt::NativeClassInfo& classInfo() const override;
    void writeMembers(NativeNolt::NativeObjectOutput& output) override;
    void readMember(NativeNolt::NativeObjectInput& input, std::string_view name) override;

    const std::optional<std::string>& name() const { return name_; }
    Kind kind() const { return kind_; }
    bool booleanValue() const { return boolean_; }
    int32_t integerValue() const { return integer_; }
    double doubleValue() const { return double_; }
    const std::optional<std::string>& stringValue() const { return string_; }
    // The value of any other type; null for a null or undefined value.
    NativeNolt::NoltArray* holder() const { return holder_.get(); }

    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    void setInteger(int32_t value)
    {
        integer_ = value;
        kind_ = Kind::integer;
    }
    // An absent text still makes the kind string, which differs from Kind::none.
    void setString(std::optional<std::string> value)
    {
        string_ = std::move(value);
        kind_ = Kind::string;
    }
    void setHolder(NativeNolt::NoltArray* holder)
    {
        holder_ = NativeNolt::RCRef<NativeNolt::NoltArray>(holder);
        kind_ = Kind::holder;
    }

protected:
    // Only holder_ refers to another object. kind_ is left alone, so after this call a value of
    // kind holder returns a null holder().
    void dropReferences() override { holder_.reset(); }

private:
    void readValue(NativeNolt::NativeObjectInput& input);

    std::optional<std::string> name_;
    Kind kind_ = Kind::none;
    bool boolean_ = false;
    int32_t integer_ = 0;
    double double_ = 0;
    std::optional<std::string> string_;
    NativeNolt::RCRef<NativeNolt::NoltArray> holder_;
};

}
