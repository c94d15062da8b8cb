// Display names of tree nodes for the find: friendly names of functions, the scripts' texts for the rest.
#include "telemetry/queries/TreeFindNames.h"

#include "telemetry/database/AggregateMetric.h"
#include "telemetry/database/TelemetryDataBase.h"

namespace telemetry {

bool needsSearchableText(const AggregateMetric& node)
{
    return node.displayNameId == 0 && !node.isZQFunction;
}

uint32_t findDisplayName(AggregateMetric& node, TelemetryDataBase& database,
                         const std::optional<std::string>& searchable, IFriendlyNameTranslator* translator)
{
    if (node.displayNameId != 0)
        return node.displayNameId;
    const uint32_t nameId = nameIdOf(node);
    if (node.isZQFunction) {
        node.displayNameId = database.getFriendlyNameId(nameId, true, translator);
        return node.displayNameId != 0 ? node.displayNameId : nameId;
    }
    node.displayNameId = searchable ? database.internFromReader(*searchable) : nameId;
    return node.displayNameId;
}

}
