// Interning of the 3D call and member names.
#include "telemetry/threed/ThreeDNames.h"

namespace telemetry {

// `Calls` holds nothing but `uint32_t` fields, so its size counts the rows of the command table;
// adding a row stops the build here until the number is raised.
static_assert(sizeof(ThreeDNames::Calls) == 45 * sizeof(uint32_t), "one name per recorded call");
static_assert(sizeof(ThreeDNames::Members) == 77 * sizeof(uint32_t), "one name per member of the recorded calls");

ThreeDNames ThreeDNames::intern(TelemetryNOLTParserTarget::ParserTargetMap& map)
{
    ThreeDNames names{};
#define THREED_INTERN_CALL(Call, Base, Word, Id, Method) names.calls.Call = map.nameId(#Call);
// The field name itself becomes the string, case included, so `antialias` and `antiAlias` are
// interned separately.
#define THREED_INTERN_MEMBER(name) names.members.name = map.nameId(#name);
    QUELT3D_COMMANDS(THREED_INTERN_CALL)
    THREED_MEMBER_NAMES(THREED_INTERN_MEMBER)
#undef THREED_INTERN_CALL
#undef THREED_INTERN_MEMBER
    return names;
}

}
