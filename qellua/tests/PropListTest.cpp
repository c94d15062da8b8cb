// The property-list and theme modules.
#include "qellua/tests/BindingsFixture.h"

#include "qellua/PropListModule.h"

#include "toolkit/qelui/ui/Theme.h"

namespace qellua_tests {

// Loads the property-list module, which provides the global PropList, into each test's fresh
// fixture. The tests then write and read lists through Lua proxies and check what is left once a
// list, its parent or its native owner goes away.
class PropListTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("require 'qellua.proplist' require 'vellam.ColorRGBA'");
    }
};

TEST_F(PropListTest, ValuesGoToTheListAndComeBack)
{
    Run("list = PropList.NewPropList()");
    struct Case {
        const char* chunk;
        const char* expected;
    };
    // The cases share one list and depend on their order: 'f' is read again by the third, and
    // 'name' serves as a value of the wrong type before it is removed. 0.1 comes back as a float,
    // about 1.5e-9 off, so it is unequal yet within 1e-8. Booleans follow Lua's truth, where 0 is
    // true. A string list ends at the first nil, and the number 2 becomes text.
    const Case cases[] = {
        {"list:SetStringValue('name', 'caf\\195\\169') return list:GetStringValue('name')", "caf\xC3\xA9"},
        {"list:SetFloatValue('f', 0.1) return list:GetFloatValue('f') == 0.1", "false"},
        {"return math.abs(list:GetFloatValue('f') - 0.1) < 1e-8", "true"},
        {"list:SetBooleanValue('b') return list:GetBooleanValue('b')", "false"},
        {"list:SetBooleanValue('b', 0) return list:GetBooleanValue('b')", "true"},
        {"list:SetStringListValue('l', {}) return #list:GetStringListValue('l')", "0"},
        {"list:SetStringListValue('l', {'a', nil, 'c'}) return table.concat(list:GetStringListValue('l'), ',')", "a"},
        {"list:SetStringListValue('l', {'a', 2, 'c'}) return table.concat(list:GetStringListValue('l'), ',')", "a,2,c"},
        {"return list:GetStringListValue('missing')", "nil"},
        {"return select('#', list:GetStringValue('missing'))", "0"},
        {"return select('#', list:GetFloatValue('name'))", "0"},
        {"return list:RemoveValue('missing')", "false"},
        {"return list:RemoveValue('name')", "true"},
        {"return select('#', list:GetSubList('missing'))", "0"},
        {"list:NewSubList('sub'):SetStringValue('k', 'v') return list:GetSubList('sub'):GetStringValue('k')", "v"},
        {"list:Clear() return select('#', list:GetSubList('sub'))", "0"},
        {"return tostring(list):match('^PropList%(0x%x+%)$') ~= nil", "true"},
    };
    // Wrapped in a function that is called at once, so that a chunk of several statements can
    // stand where Eval needs an expression.
    for (const Case& c : cases)
        EXPECT_EQ(Eval("(function() " + std::string(c.chunk) + " end)()"), c.expected) << c.chunk;
    EXPECT_NE(Error("PropList.NewPropList().GetStringValue({}, 'k')").find("bad argument #1"), std::string::npos);
}

TEST_F(PropListTest, ASubListKeepsItsParentAlive)
{
    // The parent proxy is garbage at once; its sub-list proxy must keep it, and writes reach living memory.
    Run("sub = PropList.NewPropList():NewSubList('k') collectgarbage() collectgarbage()");
    Run("sub:SetStringValue('x', 'y') sub:SetStringListValue('l', {'a'}) assert(sub:GetStringValue('x') == 'y')");
    // No variable ever holds the proxy of 'a', and sub is dropped, so deeper alone must keep the
    // whole chain of lists alive.
    Run("deeper = sub:NewSubList('a'):NewSubList('b') sub = nil collectgarbage() collectgarbage()");
    Run("deeper:SetFloatValue('f', 2) assert(deeper:GetFloatValue('f') == 2)");
}

TEST_F(PropListTest, ASubListThatItsParentDroppedIsNotReached)
{
    Run("parent = PropList.NewPropList() sub = parent:NewSubList('k')");
    // Three ways to lose a sub-list: emptying the parent, removing the key, and overwriting the
    // key with another type.
    for (const char* drop : {"parent:Clear()", "parent:RemoveValue('k')", "parent:SetStringValue('k', 'text')"}) {
        // The write through the stale proxy must do nothing and raise no error.
        Run(std::string(drop) + " sub:SetStringValue('x', 'y')");
        EXPECT_EQ(Eval("select('#', sub:GetStringValue('x'))"), "0") << drop;
        // Each drop destroyed the sub-list, so the next round needs a new one.
        Run("sub = parent:NewSubList('k')");
    }
    // A new sub-list under the key is reached again.
    Run("parent:Clear() parent:NewSubList('k'):SetStringValue('x', 'new')");
    // sub was made before the last Clear and the value was written through another proxy, so a
    // proxy finds its list by key and not by a stored address.
    EXPECT_EQ(Eval("sub:GetStringValue('x')"), "new");
}

TEST_F(PropListTest, LentListsStayWithTheirOwnerAndAreEmptiedAfterTheCall)
{
    // This test owns the list; the proxy pushed below only borrows it.
    auto* list = new qelcore::proplist::PropList;
    list->SetStringValue("owner", u"native");
    lua_settop(L, 0);
    qellua::proplist::PushPropListProxy(L, list);
    lua_setglobal(L, "lent");
    Run("sub = lent:NewSubList('s') sub:SetBooleanValue('b', true) assert(lent:GetStringValue('owner') == 'native')");
    lua_getglobal(L, "lent");
    // The proxy must lead to the very same list, not to a copy.
    EXPECT_EQ(qellua::proplist::CheckPropListProxy(L, -1), list);
    // Must come before the delete, as it cuts the proxy off from memory that is about to be freed.
    qellua::proplist::ClearPropListProxy(L, -1);
    lua_settop(L, 0);
    // Collecting the lent proxy leaves the list to its owner, who frees it now.
    delete list;
    // sub was taken from the lent list, so it has to be cut off along with it. Both writes come
    // after the delete and must touch nothing.
    Run("lent:SetStringValue('late', 'x') sub:SetStringValue('late', 'x')");
    EXPECT_EQ(Eval("select('#', lent:GetStringValue('owner'))"), "0");
    EXPECT_EQ(Eval("select('#', sub:GetBooleanValue('b'))"), "0");
    // Collecting both proxies must not free the list a second time.
    Run("lent = nil sub = nil collectgarbage()");
}

// Loads the theme module, whose functions on the global Theme act on the toolkit's current theme.
class ThemeTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("require 'qellua.qelTheme' require 'vellam.ColorRGBA'");
    }
};

TEST_F(ThemeTest, ColoursAndFontsOfTheCurrentTheme)
{
    EXPECT_EQ(Eval("Theme.kColor_ApplicationDomainStart"), "10000");
    EXPECT_EQ(Eval("Theme.Color_TextOnDarkBackground == Theme.Color_StaticTextNormalText"), "true");
    // A plain table with the four fields is enough. The values are exact in binary, so they
    // survive the change to float and can be compared for equality.
    Run("Theme.SetColor(10001, {red = 0.25, green = 0.5, blue = 0.75, alpha = 1})");
    EXPECT_EQ(Eval("Theme.HasColor(10001)"), "true");
    EXPECT_EQ(Eval("Theme.GetColor(10001).blue"), "0.75");
    EXPECT_EQ(Eval("getmetatable(Theme.GetColor(10001)) == require 'vellam.ColorRGBA'"), "true");
    // Read natively, to show that the script's colour reached the toolkit and not just a table in
    // Lua.
    EXPECT_EQ(qelui::ui::Theme::Get()->GetColor(10001).green, 0.5f);
    EXPECT_EQ(Eval("type(Theme.GetFontName(Theme.Text_Title))"), "string");
    EXPECT_EQ(Eval("Theme.GetFontSize(Theme.Text_Main_Small) > 0"), "true");
    EXPECT_NE(Error("Theme.SetColor(1, nil)").find("table expected"), std::string::npos);
    // Without alpha the colour is refused; no default is filled in.
    EXPECT_NE(Error("Theme.SetColor(1, {red = 1, green = 1, blue = 1})").find("bad argument"), std::string::npos);
}

TEST_F(ThemeTest, NewThemesLiveWhileTheToolkitKeepsThem)
{
    // Kept so that it can be made current again at the end.
    qelui::ui::Theme* before = qelui::ui::Theme::Get();
    Run("theme = Theme.NewTheme() theme:SetThemeColor(5, {red = 1, green = 0, blue = 0, alpha = 1})");
    EXPECT_EQ(Eval("tostring(theme):match('^qelTheme%(0x%x+%)$') ~= nil"), "true");
    // Registering also makes the theme current, and releasing afterwards gives up only the proxy's
    // hold on it.
    Run("Theme.RegisterTheme(theme, 'Script red') theme:Release()");
    EXPECT_EQ(Eval("tostring(theme)"), "qelTheme(0x0)");
    // Released: the proxy does nothing; the registered theme lives on in the toolkit.
    Run("theme:SetThemeColor(5, {red = 0, green = 1, blue = 0, alpha = 1}) Theme.RegisterTheme(theme, 'again') theme:Release()");
    EXPECT_NE(qelui::ui::Theme::Get(), before);
    // Red is still 1, so the green written through the released proxy did not arrive.
    EXPECT_EQ(qelui::ui::Theme::Get()->GetColor(5).red, 1.0f);
    // The other way out: a theme that is neither registered nor released, only collected.
    Run("unregistered = Theme.NewTheme() unregistered = nil collectgarbage()");
    // Puts the earlier theme back, as the current one is shared by the whole process.
    qelui::ui::Theme::RegisterTheme(u"back", before);
}

}
