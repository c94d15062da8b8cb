// The find over a bound control's rows: the scripts name what needs naming holding no lock, then one hold of the
// run interns those names and matches every row.
#include "panels/control/TreeControlCalls.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/FindTextMatcher.h"
#include "telemetry/queries/FriendlyNameTranslatorImpl.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/TreeFindNames.h"
#include "telemetry/queries/TreeSortKeys.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace panels::control {

namespace {

using qellua::ui::LuaMultiColumnTreeRow;
using qellua::ui::LuaMultiColumnTreeRowP;
using telemetry::AggregateMetricForest;

// The searchable texts asked for under one hold of the run at a time.
constexpr size_t askedAtOnce = 256;

struct FoundRow {
    LuaMultiColumnTreeRowP row;
    uint32_t node;
};

// The rows of the control that name nodes, depth first, parents before children.
std::vector<FoundRow> rowsOf(const TreeBinding& binding)
{
    std::vector<FoundRow> rows;
    if (!binding.control())
        return rows;
    std::vector<qelui::controls::UI_MultiColumnTreeRowP> pending(binding.control()->GetTopLevelRows().rbegin(),
                                                                 binding.control()->GetTopLevelRows().rend());
    while (!pending.empty()) {
        const qelui::controls::UI_MultiColumnTreeRowP row = std::move(pending.back());
        pending.pop_back();
        if (const uint32_t node = binding.nodeOf(row.get()))
            rows.push_back({LuaMultiColumnTreeRowP(static_cast<LuaMultiColumnTreeRow*>(row.get())), node});
        const auto& children = row->GetChildRows();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return rows;
}

// The display names the scripts are handed, worked out before anything is pushed: a translator keeps its results
// on the stack until it goes.
std::vector<uint32_t> displayNamesOf(AggregateMetricForest& forest, const std::vector<uint32_t>& nodes)
{
    const std::unique_ptr<telemetry::FriendlyNameTranslatorImpl> translator =
        telemetry::FriendlyNameTranslatorImpl::create();
    std::vector<uint32_t> names(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        names[i] = telemetry::displayNameOf(*forest.database, nameIdOf(forest.node(nodes[i])), false, translator.get());
    return names;
}

// Under the hold: a table of the node table and display name of each node asked for, pushed.
void pushCallbackArguments(lua_State* L, const std::vector<uint32_t>& nodes)
{
    telemetry::withQueryTree(L, 1, [L, &nodes](AggregateMetricForest& forest) {
        const std::vector<uint32_t> names = displayNamesOf(forest, nodes);
        lua_createtable(L, int(2 * nodes.size()), 0);
        for (size_t i = 0; i < nodes.size(); ++i) {
            telemetry::pushAggregateNode(L, nodes[i], forest, false, false);
            lua_rawseti(L, -2, int(2 * i + 1));
            lua_pushstring(L, forest.database->strings.getStringOrEmpty(names[i]));
            lua_rawseti(L, -2, int(2 * i + 2));
        }
        return 0;
    });
}

// The callback (argument 3) of each node that needs it, holding no lock: its string result, or none after an
// error or another result. False when a callback released the tree object.
bool askSearchableTexts(lua_State* L, const std::vector<uint32_t>& nodes,
                        std::vector<std::optional<std::string>>& texts)
{
    for (size_t start = 0; start < nodes.size(); start += askedAtOnce) {
        const std::vector<uint32_t> asked(nodes.begin() + std::ptrdiff_t(start),
                                          nodes.begin() + std::ptrdiff_t(std::min(nodes.size(), start + askedAtOnce)));
        pushCallbackArguments(L, asked);
        const int arguments = lua_gettop(L);
        for (size_t i = 0; i < asked.size(); ++i) {
            lua_pushvalue(L, 3);
            lua_rawgeti(L, arguments, int(2 * i + 1));
            lua_pushinteger(L, lua_Integer(asked[i]));
            lua_rawgeti(L, arguments, int(2 * i + 2));
            if (lua_pcall(L, 3, 1, 0) == 0 && lua_type(L, -1) == LUA_TSTRING) {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                texts[start + i].emplace(text, length);
            }
            lua_pop(L, 1);
            if (!panels::checkVirtualizedTree(L, 1))
                return false;
        }
        lua_pop(L, 1);
    }
    return true;
}

}

int updateFindResults(lua_State* L)
{
    if (!panels::checkVirtualizedTree(L, 1))
        return 0;
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_settop(L, 3);
    TreeBinding* binding = bindingOf(L);
    binding->findResults().clear();
    const uint32_t generation = binding->generation();
    const std::vector<FoundRow> rows = rowsOf(*binding);

    std::vector<uint32_t> asked;
    std::vector<size_t> askedAt(rows.size(), SIZE_MAX);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (telemetry::needsSearchableText(binding->forest().node(rows[i].node))) {
            askedAt[i] = asked.size();
            asked.push_back(rows[i].node);
        }
    }
    std::vector<std::optional<std::string>> texts(asked.size());
    if (!askSearchableTexts(L, asked, texts))
        return 0;
    // The callbacks may have rebound the object: rows of an earlier binding find nothing.
    binding = existingBindingOf(L);
    if (binding->generation() != generation) {
        lua_pushinteger(L, 0);
        return 1;
    }
    return telemetry::withQueryTree(L, 1, [&](AggregateMetricForest& forest) {
        telemetry::TelemetryDataBase& database = *forest.database;
        telemetry::FindTextMatcher& matcher = telemetry::findTextMatcherOf(database);
        matcher.setPattern(std::string_view(text, length));
        {
            // Gone before the count is pushed: it keeps its results on the stack.
            const std::unique_ptr<telemetry::FriendlyNameTranslatorImpl> translator =
                telemetry::FriendlyNameTranslatorImpl::create();
            static const std::optional<std::string> none;
            for (size_t i = 0; i < rows.size(); ++i) {
                const uint32_t display = telemetry::findDisplayName(forest.node(rows[i].node), database,
                                                                    askedAt[i] == SIZE_MAX ? none : texts[askedAt[i]],
                                                                    translator.get());
                if (matcher.matches(display, false, false, nullptr))
                    binding->findResults().push_back(rows[i].row);
            }
        }
        lua_pushinteger(L, lua_Integer(binding->findResults().size()));
        return 1;
    });
}

}
