-- Function names as the panels show them, and the "other" share of a category's children.
local CategoryUtils = require "util.CategoryUtils"
local Check = require "tests.Check"
local FormatUtils = require "util.FormatUtils"

return {
  {
    name = "parseZQFunctionName gives package, class, namespace, function, native flag and object flag",
    cases = {
      {"com.example::Widget/draw", {"com.example", "Widget", "", "draw", false, false}},
      {"Widget$cinit", {"", "Widget", "", "<class initializer>", false, false}},
      {"Main$/run", {"", "Main", "", "run <static>", false, false}},
      {"global$init", {"", "", "", "Code in global scope", false, false}},
      {"com.example::Widget", {"com.example", "Widget", "", "<constructor>", false, false}},
      {"a.b::C/http://ns::f", {"a.b", "C", "http://ns", "f", false, false}},
      {"[object com.example::Widget]", {"com.example", "Widget", "", "", false, true}},
    },
    run = function(case)
      Check.same({FormatUtils.parseZQFunctionName(case[1])}, case[2])
    end,
  },
  {
    name = "functionNameToStringAndColor: display text, package, class and function",
    cases = {
      {"JS*,scripts/app.js,12,Foo,bar", {"Foo.bar (app.js:12)", "app.js", "Foo", "bar"}},
      {"JS*,scripts/app.js,0,Foo,bar", {"Foo.bar", "app.js", "Foo", "bar"}},
      {"JS*,app.js,3,,main", {"main (app.js:3)", "app.js", "", "main"}},
      {"com.example::Widget/draw", {"Widget.draw (com.example)", "com.example", "Widget", "draw"}},
      {"Main$/run", {"Main.run <static>", "", "Main", "run <static>"}},
      {"[class Main$]", {"Main <static>", "", "Main", "<static>"}},
      {"global$init", {"Code in global scope", "", "", "Code in global scope"}, name = "no separator without a class"},
      {"[object Vector.<com.x::Foo>]", {"Vector.<Foo (com.x)>", "", "Vector.<Foo (com.x)>", ""}},
    },
    run = function(case)
      local text, color, package, class, func = FormatUtils.functionNameToStringAndColor(case[1], true)
      Check.same({text, package, class, func}, case[2])
      Check.isTrue(color ~= nil, "a colour")
    end,
  },
  {
    name = "top-level packages and their kinds",
    cases = {
      {"com.example.app", "Game", "com.example", "userOmbrel"},
      {"brandl.core", "X", "brandlOmbrel", nil},
      {"", "Array", "<>", "vintarOmbrel"},
      {"vintar.display", "Sprite", "vintar.display", "vintarOmbrel"},
      {"vintar.display3D", "Quelt3DPane", "threeD", nil},
    },
    run = function(case)
      Check.same({FormatUtils.getTopLevelPackage(case[1], case[2])}, {case[3], case[4]})
    end,
  },
  {
    name = "fixOtherData gives the other child what its siblings leave of the parent",
    run = function()
      local categories = CategoryUtils.getCategories("time")
      local parent, child, other
      for i = 1, categories:numValues() do
        local category = categories:getValue(i)
        if not parent and type(category) == "table" and category.childOtherValue then
          for j = 1, categories:numValues() do
            local sibling = categories:getValue(j)
            if type(sibling) == "table" and sibling.parent == category and not sibling.isOther then
              parent, child, other = i, j, category.childOtherValue.index
              break
            end
          end
        end
      end
      Check.isTrue(parent, "a category with an other child")
      local data = {[parent] = 10, [child] = 4, [other] = 0}
      CategoryUtils.fixOtherData(data, "time")
      Check.same({data[parent], data[child], data[other]}, {10, 4, 6})
      data = {[parent] = 3, [child] = 4, [other] = 0}
      CategoryUtils.fixOtherData(data, "time")
      Check.equal(data[other], 0, "never below 0")
    end,
  },
}
