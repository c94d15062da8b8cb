// The friendly-name translator on the script state, the node tables it hands over, and the tree object's ownership.
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/tests/support/ScriptLibraries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace telemetry::testing {
namespace {

class Translator : public ScriptLibraries {
protected:
    // Replaces the naming hook for the rest of the test. The body must return up to six values:
    // display name, package, class, function, top-level package and parent package.
    void define(const std::string& body)
    {
        expectResults("FeedHandler.functionNameToString = function(name, isScript) " + body + " end", {});
    }

    static std::string text(const char* result) { return result ? result : "(none)"; }
};

TEST_F(Translator, HoldsOneSetOfResultsAndRestoresTheStackTop)
{
    const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create();
    ASSERT_NE(translator, nullptr);
    // A marker at the bottom of the stack, to show that the translator removes its own values and
    // nothing below them.
    lua_pushstring(L, "below");
    translator->translate("pkg::A/f", true);
    translator->translate("pkg::A/g", false);
    // One marker plus six results make 7. The second translation replaces the first; had it been
    // added on top, the stack would hold 13.
    EXPECT_EQ(lua_gettop(L), 7);
    EXPECT_EQ(text(translator->displayName()), "PKG::A/G");
    EXPECT_EQ(text(translator->topLevelPackage()), "top");
    EXPECT_EQ(text(translator->parentPackage()), "(none)");
    define("error('broken')");
    translator->translate("pkg::A/h", true);
    // After a failing hook the earlier six results are gone and no error message stays behind, so
    // only the marker is left.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(text(translator->displayName()), "(none)");
    EXPECT_EQ(translator->qualifiedName(), "??");
    EXPECT_STREQ(lua_tostring(L, 1), "below");
    lua_settop(L, 0);

    // Without a script state no translator can be created. The state is set again afterwards for
    // whatever runs next.
    clearFriendlyNameScriptState();
    EXPECT_EQ(FriendlyNameTranslatorImpl::create(), nullptr);
    setFriendlyNameScriptState(L);
}

TEST_F(Translator, ResultsAsTextsAndTheQualifiedName)
{
    const struct {
        const char* results;
        const char* parent;
        const char* qualified;
    } cases[] = {
        {"'shown', 'pkg', nil, 'fn', 'top', nil", "(none)", "pkg,,fn"},
        {"'shown', 'pkg', 'Class', 'fn', 'top', 'parent'", "parent", "pkg,Class,fn"},
        {"'shown', nil, nil, nil, nil, 12", "12", "??"},
        {"'shown', nil, nil, nil, nil, {}", "(none)", "??"},
        {"7, nil, 'C', nil, 8", "(none)", ",C,"},
    };
    for (const auto& c : cases) {
        define(std::string("return ") + c.results);
        FriendlyNameTranslatorImpl translator(L);
        translator.translate("name", false);
        EXPECT_EQ(text(translator.parentPackage()), c.parent) << c.results;
        EXPECT_EQ(translator.qualifiedName(), c.qualified) << c.results;
    }
    define("return 7, nil, nil, nil, 8");
    FriendlyNameTranslatorImpl translator(L);
    translator.translate("name", false);
    EXPECT_EQ(text(translator.displayName()), "7");
    EXPECT_EQ(text(translator.topLevelPackage()), "8");
}

TEST_F(Translator, ValueMetricNamesAreInternedIntoTheRunsPool)
{
    const uint32_t id = addRun([](TelemetryDataBaseBuilder& builder, TelemetryDataBase& database) {
        builder.addIntValue(internString(database.strings, ".rend.count"), 5);
        builder.addStringValue(internString(database.strings, ".trace"), internString(database.strings, "hi"));
    });
    // The guard gives access to the run's database, whose string pool receives the translated
    // names.
    RunGuard guard(id, false);
    TelemetryDataBase& database = *guard.run()->database;
    const std::unique_ptr<FriendlyNameTranslatorImpl> translator = FriendlyNameTranslatorImpl::create();
    // The two values were added outside any span, so they are top-level nodes 0 and 1 in the order
    // they were added.
    const uint32_t count = database.forest.getTopLevelNode(0);
    const uint32_t trace = database.forest.getTopLevelNode(1);
    EXPECT_STREQ(database.strings.getString(translator->valueMetricName(count, database.forest)), ".rend.count=5");
    EXPECT_STREQ(database.strings.getString(translator->valueMetricName(trace, database.forest)), ".trace=hi");
    // A number, an error and nil all count as no name. Here a number is not turned into text,
    // unlike the results of functionNameToString.
    for (const char* body : {"return 3", "error('no')", "return nil"}) {
        expectResults(std::string("FeedHandler.valueMetricToString = function() ") + body + " end", {});
        EXPECT_EQ(translator->valueMetricName(count, database.forest), 0u) << body;
    }
    // Even the table that holds the hook may be missing; the result is again 0, and the stack is
    // still empty afterwards.
    expectResults("FeedHandler = nil", {});
    EXPECT_EQ(translator->valueMetricName(count, database.forest), 0u);
    EXPECT_EQ(lua_gettop(L), 0);
}

int destroyedForests = 0;

struct CountedForest final : AggregateMetricForest {
    using AggregateMetricForest::AggregateMetricForest;
    // The forest is handed over as its base type, and its destructor is virtual, so this count
    // rises whenever the owner frees it.
    ~CountedForest() override { ++destroyedForests; }
};

TEST_F(Translator, TheTreeObjectFreesItsForestOnceWhenReleasedOrCollected)
{
    TelemetryDataBase database(0);
    destroyedForests = 0;
    // The first tree stays reachable through a global while the second is popped at once, so the
    // collection below frees just the second.
    panels::pushVirtualizedTree(L, std::make_unique<CountedForest>(database), 0);
    lua_setglobal(L, "kept");
    panels::pushVirtualizedTree(L, std::make_unique<CountedForest>(database), 0);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(destroyedForests, 1);
    // The second release must do nothing, and so must the later collection of the released object:
    // the count ends at 2. A released tree is still a userdata with its metatable.
    expectResults("kept:release() kept:release() local k = kept kept = nil return type(k), getmetatable(k).__index == getmetatable(k)",
                  {"userdata", "true"});
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(destroyedForests, 2);
    // The release function is fetched from the registry and called on a plain table, which must be
    // refused by its type before any pointer is read from it.
    EXPECT_THAT(errorOf("debug.getregistry()['optimize.VirtualizedTree'].release({})"),
                ::testing::HasSubstr("optimize.VirtualizedTree expected"));
}

TEST_F(Translator, AggregatedNodeTablesCarryTheValueChildAndLeaveOutSmallChildren)
{
    TelemetryDataBase database(0);
    AggregateMetricForest forest(database);
    const auto name = [&](const char* text) { return internString(database.strings, text); };
    const uint32_t root = forest.openSpan(0, name("root"), true);
    forest.closeSpan(2000);
    // The root is opened as a span and then marked as one that carries a value, which is held by
    // one of its child nodes.
    forest.node(root).nameAndKind = packNameAndKind(name("root"), MetricKind::SpanWithValue);
    const auto child = [&](const char* text, MetricKind kind, uint64_t cumulative) {
        const uint32_t index = forest.newNode(name(text), kind);
        forest.appendChildNode(root, forest.node(root), index, forest.node(index));
        forest.node(index).cumulativeTime = cumulative;
        return index;
    };
    const uint32_t value = child("value", MetricKind::Integer, 0);
    forest.getValueSlot(value, forest.node(value))->write<int32_t>(42);
    // The two spans lie on either side of the cut: 500 is kept and 499 is left out unless all
    // children are asked for. The marker stays in the list although its time is 0.
    child("small", MetricKind::Span, 499);
    child("large", MetricKind::Span, 500);
    child("marker", MetricKind::Marker, 0);
    // The last flag asks for all children, small ones included. The value child appears in neither
    // list, because it is given as node.value instead.
    const auto names = [&](bool all) {
        telemetry::pushAggregateNode(L, root, forest, true, all);
        lua_setglobal(L, "node");
        return run("local names = {} for _, c in ipairs(node.children) do table.insert(names, c.functionName) end"
                   " return node.value, table.concat(names, ' '), node.children[1].cumulativeTime,"
                   " node.children[#node.children].ownTime")
            .results;
    };
    EXPECT_EQ(names(false), (std::vector<std::string>{"42", "large marker", "500", "-1"}));
    EXPECT_EQ(names(true), (std::vector<std::string>{"42", "small large marker", "499", "-1"}));
    // Without the child tables, children is just true, which still tells the script that there are
    // some; the value is filled in as before.
    telemetry::pushAggregateNode(L, root, forest, false, false);
    lua_setglobal(L, "node");
    expectResults("return node.children, node.value, node.functionName", {"true", "42", "root"});
}

}
}
