// TelemetryNOLTParserTarget.h: the dispatcher that hands each decoded telemetry object to its parser target.
#pragma once

#include "telemetry/decoding/INOLTParserTarget.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace telemetry {

class StringPool;
class TelemetryDataBaseBuilder;

class TelemetryNOLTParserTarget final : public INOLTParserTarget {
public:
    class IObjectTarget;
    class IgnoreAllFieldsParserTarget;
    class ParserTargetMap;

    // Targets are registered through targetMap() once the dispatcher exists.
    TelemetryNOLTParserTarget(StringPool& strings, TelemetryDataBaseBuilder* builder);
    ~TelemetryNOLTParserTarget() override;
    TelemetryNOLTParserTarget(const TelemetryNOLTParserTarget&) = delete;
    TelemetryNOLTParserTarget& operator=(const TelemetryNOLTParserTarget&) = delete;

    ParserTargetMap& targetMap() { return *targets_; }
    TelemetryDataBaseBuilder* builder() const { return builder_; }

    // While set, every object of a recorded 3D call goes to the skip target instead of its own.
    void setSkipThreeDObjects(bool skip) { skipThreeDObjects_ = skip; }
    bool skipsThreeDObjects() const { return skipThreeDObjects_; }
    const IObjectTarget& skipTarget() const;

    // The calls of every object and member are inline (TelemetryNOLTParserTargetInline.h), for a
    // reader that knows this class.
    uint32_t nameToId(std::string_view name) override;
    inline void onNull() override;
    inline void onBoolean(bool value) override;
    inline void onInteger(int32_t value) override;
    inline void onDouble(double value) override;
    inline void onString(uint32_t stringId) override;
    inline void onDate(double value) override;
    inline void beginObject(uint32_t classNameId) override;
    inline void setField(uint32_t memberNameId) override;
    inline void endObject() override;
    // The calls of several scalar members at once, and of a whole object of them with its
    // beginObject and endObject.
    static constexpr bool takesScalarObjects = true;
    inline void onScalarMembers(const uint32_t* memberIds, const NoltScalar* values, uint32_t count);
    inline void onScalarObject(uint32_t classNameId, const uint32_t* memberIds, const NoltScalar* values, uint32_t count);
    void onByteArray(const uint8_t* bytes, uint32_t length) override;
    void onUintVector(UintVectorRef vector) override;
    void onDoubleVector(std::unique_ptr<double[]> values, uint32_t count) override;

private:
    struct OpenObject {
        IObjectTarget* target;
        uint32_t parentField;
        // Where the targets this object keeps start in kept_: its kept child, after everything that
        // child keeps. They end where the next open object's start, or at the end of kept_.
        uint32_t keptFrom;
    };

    inline IObjectTarget& innermostTarget(const char* valueKind);
    [[noreturn]] static void rejectValueOutsideObjects(const char* valueKind);
    [[noreturn]] static void rejectEndOutsideObjects();
    inline IObjectTarget* targetFor(uint32_t classNameId);
    // The target of an object whose registered target, if any, cannot serve it.
    IObjectTarget* substituteTarget(IObjectTarget* registered, uint32_t classNameId);
    inline void release(IObjectTarget* target);
    void onNestedScalarObject(uint32_t classNameId, const uint32_t* memberIds, const NoltScalar* values, uint32_t count);
    inline void commitAlone(IObjectTarget* target);
    // The end of a nested object, or of a top-level one that keeps targets.
    void endKeepingObject(IObjectTarget* ended, uint32_t endedKeptFrom);
    // Releases the kept targets from `from` on and removes them from kept_.
    void releaseKept(size_t from);

    StringPool& strings_;
    TelemetryDataBaseBuilder* builder_;
    std::unique_ptr<ParserTargetMap> targets_;
    std::unique_ptr<IObjectTarget> skipTarget_;
    OpenObject innermost_{};  // its target is null while no object is open
    std::vector<OpenObject> enclosing_;  // the objects around the innermost one, outermost first
    // The targets the open objects keep, and those of a top-level object while it commits.
    std::vector<IObjectTarget*> kept_;
    uint32_t currentField_ = 0;
    bool skipThreeDObjects_ = false;
};

// The receiver of one decoded object's members. A registered target serves every object of its class.
class TelemetryNOLTParserTarget::IObjectTarget {
public:
    IObjectTarget(const IObjectTarget&) = delete;
    IObjectTarget& operator=(const IObjectTarget&) = delete;
    virtual ~IObjectTarget() = default;

    virtual void begin() {}
    virtual void commit(TelemetryDataBaseBuilder* builder) = 0;
    virtual uint32_t classNameId() const = 0;
    virtual void onNull(uint32_t memberId) {}
    virtual void onBoolean(uint32_t memberId, bool value) {}
    virtual void onInteger(uint32_t memberId, int32_t value) {}
    virtual void onDouble(uint32_t memberId, double value) {}
    virtual void onString(uint32_t memberId, uint32_t stringId) {}
    // A top-level object whose members are all scalars, whole: by default begin, the member calls
    // above in order and commit.
    virtual void takeScalarObject(const uint32_t* memberIds, const NoltScalar* values, uint32_t count,
        TelemetryDataBaseBuilder* builder);
    // Returns whether the target keeps the child, which then replaces any child it kept before and
    // stays valid, and in use, until the target itself is released. A child not kept is released
    // at once. A parent never deletes a child.
    virtual bool onChildObject(uint32_t memberId, IObjectTarget* child) { return false; }
    virtual void onByteArray(uint32_t memberId, const uint8_t* bytes, uint32_t length) {}
    // A target that does not keep the array lets it go, which frees it.
    virtual void onUintVector(uint32_t memberId, UintVectorRef vector) {}
    virtual void onDoubleVector(uint32_t memberId, std::unique_ptr<double[]> values, uint32_t count) {}

    bool isTemporary() const { return temporary_; }
    bool isInUse() const { return inUse_; }
    TelemetryNOLTParserTarget* owner() const { return owner_; }

protected:
    explicit IObjectTarget(bool temporary = false) : temporary_(temporary) {}

private:
    friend class TelemetryNOLTParserTarget;
    bool temporary_;
    bool inUse_ = false;
    TelemetryNOLTParserTarget* owner_ = nullptr;
};

// The value call of each member in turn; bound to Target's own calls where Target is final.
template <class Target>
inline void deliverScalarMembers(Target& target, const uint32_t* memberIds, const NoltScalar* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const NoltScalar& value = values[i];
        switch (value.kind) {
        case NoltScalar::Kind::null:
            target.onNull(memberIds[i]);
            break;
        case NoltScalar::Kind::boolean:
            target.onBoolean(memberIds[i], value.boolean);
            break;
        case NoltScalar::Kind::integer:
            target.onInteger(memberIds[i], value.integer);
            break;
        case NoltScalar::Kind::doubleValue:
            target.onDouble(memberIds[i], value.doubleValue);
            break;
        case NoltScalar::Kind::string:
            target.onString(memberIds[i], value.stringId);
            break;
        case NoltScalar::Kind::date:
            break;
        }
    }
}

template <class Target>
inline void takeScalarObjectMemberwise(Target& target, const uint32_t* memberIds, const NoltScalar* values,
    uint32_t count, TelemetryDataBaseBuilder* builder)
{
    target.begin();
    deliverScalarMembers(target, memberIds, values, count);
    target.commit(builder);
}

inline void TelemetryNOLTParserTarget::IObjectTarget::takeScalarObject(const uint32_t* memberIds, const NoltScalar* values,
    uint32_t count, TelemetryDataBaseBuilder* builder)
{
    takeScalarObjectMemberwise(*this, memberIds, values, count, builder);
}

class TelemetryNOLTParserTarget::IgnoreAllFieldsParserTarget : public IObjectTarget {
public:
    void commit(TelemetryDataBaseBuilder*) override {}

protected:
    using IObjectTarget::IObjectTarget;
};

// The targets registered for class-name ids; owns them.
class TelemetryNOLTParserTarget::ParserTargetMap {
public:
    explicit ParserTargetMap(TelemetryNOLTParserTarget& owner) : owner_(owner) {}
    ParserTargetMap(const ParserTargetMap&) = delete;
    ParserTargetMap& operator=(const ParserTargetMap&) = delete;

    uint32_t nameId(std::string_view name);
    // Files the target under its classNameId(), replacing any target filed there before.
    void registerTarget(std::unique_ptr<IObjectTarget> target);
    [[gnu::always_inline]] IObjectTarget* find(uint32_t classNameId) const
    {
        return classNameId < byClass_.size() ? byClass_[classNameId].get() : nullptr;
    }

private:
    TelemetryNOLTParserTarget& owner_;
    std::vector<std::unique_ptr<IObjectTarget>> byClass_;
};

// The target of an object whose class has no registered target: reads everything, keeps nothing.
class UnknownParserTarget final : public TelemetryNOLTParserTarget::IgnoreAllFieldsParserTarget {
public:
    explicit UnknownParserTarget(uint32_t classNameId)
        : IgnoreAllFieldsParserTarget(true), classNameId_(classNameId)
    {
    }
    uint32_t classNameId() const override { return classNameId_; }

private:
    uint32_t classNameId_;
};

}

#include "telemetry/decoding/TelemetryNOLTParserTargetInline.h"
