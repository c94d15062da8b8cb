// The 45 parser targets of the recorded 3D calls, from the command table.
#include "telemetry/threed/ThreeDCommandTargets.h"

#include "quelt3d/commands/Commands.h"
#include "telemetry/threed/ThreeDCommandTarget.h"
#include "telemetry/threed/ThreeDFieldRules.h"

#include <memory>

namespace telemetry {

namespace {

using namespace quelt3d::commands;

// Each call's wire list takes two macros, one for its value members and one for its byte arrays. A
// handler passes this one for the half it does not deal with, which then expands to nothing.
#define THREED_SKIP(...)
// Expands to one link in a chain of ifs, and the first matching id ends the handler. The table's
// rule word is pasted onto `Rule`, so a member with the rule `byte` that receives 300 goes through
// `byteRule::integer` and stores 44. A rule that does not take integers resolves to the empty
// template of `IgnoresAll`, so the member is matched and its field stays as it was.
#define THREED_ON_INTEGER(member, field, rule) \
    if (id == names.member) return threed_rules::rule##Rule::integer(command.field, value, builder());
// The same members as for integers: a number may arrive in either form, and the rule decides how
// each fills the field.
#define THREED_ON_DOUBLE(member, field, rule) \
    if (id == names.member) return threed_rules::rule##Rule::number(command.field, value, builder());
#define THREED_ON_BOOLEAN(member, field, rule) \
    if (id == names.member) return threed_rules::rule##Rule::boolean(command.field, value, builder());
// The command is given the arena copy, so it does not depend on the decoder's buffer lasting. An
// empty array is assigned as well, with length 0.
#define THREED_ON_BYTES(member, field) \
    if (id == names.member) return command.field##Assign(copyToArena(bytes, length), static_cast<int32_t>(length));

// Members are matched by their interned ids in the call's order; anything else is ignored.
#define THREED_DEFINE_TARGET(Call, Base, Word, Id, Method)                                                      \
    class Call##_ParserTarget final : public ThreeDCommandTarget<Cmd_##Call> {                                 \
    public:                                                                                                     \
        using ThreeDCommandTarget::ThreeDCommandTarget;                                                         \
        void onInteger(uint32_t id, int32_t value) override                                                     \
        {                                                                                                       \
            [[maybe_unused]] const ThreeDNames::Members& names = members();                                     \
            [[maybe_unused]] Cmd_##Call& command = *command_;                                                   \
            QUELT3D_WIRE_##Call(THREED_ON_INTEGER, THREED_SKIP)                                                 \
        }                                                                                                       \
        void onDouble(uint32_t id, double value) override                                                       \
        {                                                                                                       \
            [[maybe_unused]] const ThreeDNames::Members& names = members();                                     \
            [[maybe_unused]] Cmd_##Call& command = *command_;                                                   \
            QUELT3D_WIRE_##Call(THREED_ON_DOUBLE, THREED_SKIP)                                                  \
        }                                                                                                       \
        void onBoolean(uint32_t id, bool value) override                                                        \
        {                                                                                                       \
            [[maybe_unused]] const ThreeDNames::Members& names = members();                                     \
            [[maybe_unused]] Cmd_##Call& command = *command_;                                                   \
            QUELT3D_WIRE_##Call(THREED_ON_BOOLEAN, THREED_SKIP)                                                 \
        }                                                                                                       \
        void onByteArray(uint32_t id, const uint8_t* bytes, uint32_t length) override                          \
        {                                                                                                       \
            [[maybe_unused]] const ThreeDNames::Members& names = members();                                     \
            [[maybe_unused]] Cmd_##Call& command = *command_;                                                   \
            QUELT3D_WIRE_##Call(THREED_SKIP, THREED_ON_BYTES)                                                   \
        }                                                                                                       \
    };

// Makes one class per row of the command table. A new row also needs its `QUELT3D_WIRE_` list, its
// member names in `THREED_MEMBER_NAMES` and the counts asserted in ThreeDNames.cpp.
QUELT3D_COMMANDS(THREED_DEFINE_TARGET)

}

void registerThreeDCommandTargets(TelemetryNOLTParserTarget::ParserTargetMap& map, TelemetryDataBaseBuilder* builder,
    TelemetryNOLTParserTarget&)
{
    // All targets share this one table and keep it alive. It is filled before the builder is
    // tested, so the names get their ids in `map` either way.
    auto names = std::make_shared<const ThreeDNames>(ThreeDNames::intern(map));
    // Targets reach their arena and number tables by dereferencing the dispatcher's builder, so
    // none may be registered without one.
    if (!builder)
        return;
// The interned call name is what the target later returns from `classNameId`.
#define THREED_REGISTER_TARGET(Call, Base, Word, Id, Method) \
    map.registerTarget(std::make_unique<Call##_ParserTarget>(names, names->calls.Call));
    QUELT3D_COMMANDS(THREED_REGISTER_TARGET)
#undef THREED_REGISTER_TARGET
}

}
