-- The Summary's category rows: dynamic names cut whole characters, node ids, zero totals, bars' pixel ends and the
-- package rows' approximate values.
local Check = require "tests.Check"
local CategoryUtils = require "util.CategoryUtils"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local StatsFixture = dofile(here .. "StatsFixture.lua")

local function view()
  local CategoryChartView = require "panels.statistics.CategoryChartView"
  return CategoryChartView, StatsFixture.open("FrameStatsPanel").views.time
end

return {
  {
    name = "a dynamic name past 30 characters shows its first 27 and an ellipsis, never cut inside a character",
    cases = {
      {name = "30 ASCII", text = string.rep("a", 30), shown = string.rep("a", 30)},
      {name = "31 ASCII", text = string.rep("b", 31), shown = string.rep("b", 27) .. "...", tip = true},
      {name = "31 two-byte", text = string.rep("\195\169", 31), shown = string.rep("\195\169", 27) .. "...",
        tip = true},
      {name = "30 three-byte", text = string.rep("\226\130\172", 30), shown = string.rep("\226\130\172", 30)},
    },
    run = function(case)
      local CategoryChartView = require "panels.statistics.CategoryChartView"
      local shown, tip = CategoryChartView.shortName(case.text)
      Check.equal(shown, case.shown)
      Check.equal(tip, case.tip and case.text or nil)
    end,
  },
  {
    name = "rows' controls carry the kind, the dynamic name and the row number as node ids",
    run = function()
      StatsFixture.current({1000, 1000, 1000})
      local _, time = view()
      Check.equal(time:control("category", 3):UI_GetNodeID(), "category.3")
      Check.equal(time:control("bar", 0):UI_GetNodeID(), "bar.0")
      time:ensureControls(2, "packages")
      Check.equal(time:control("category", 2, "packages"):UI_GetNodeID(), "category.packages.2")
      Check.equal(time:control("label", 2, "packages"):UI_GetNodeID(), "label.packages.2")
    end,
  },
  {
    name = "bars end at the ceiling of bar width x value / total; a zero total draws empty bars",
    cases = {
      {name = "a third", width = 150, value = 1, total = 3, ends = 50},
      {name = "rounded up", width = 150, value = 1, total = 7, ends = 22},
      {name = "whole", width = 200, value = 5, total = 5, ends = 200},
      {name = "zero value", width = 150, value = 0, total = 5, ends = 0},
    },
    run = function(case)
      local CategoryChartView = require "panels.statistics.CategoryChartView"
      Check.equal(CategoryChartView.barLength(case.width, case.value, case.total), case.ends)
    end,
  },
  {
    name = "data summing to 0 counts against a total of 1 and shows its values; no data shows a dash",
    run = function()
      StatsFixture.current({1000, 1000, 1000})
      local _, time = view()
      time:updateData({[1] = 0, [2] = 0, sum = 0})
      Check.equal(time.dataTotal, 1)
      Check.equal(time:control("category", 1):GetLabelText(), "0")
      time:updateData(nil)
      Check.equal(time:control("category", 1):GetLabelText(), "-")
    end,
  },
  {
    name = "package rows show their sampled times approximately and share their category's value by count",
    run = function()
      local run = StatsFixture.current({1000, 1000, 1000})
      local data = run.runData
      data:addPackages({{name = "alpha.tools"}, {name = "beta.util"}})
      local _, time = view()
      local ombrel = CategoryUtils.getDynamicParentCategory("packages", "time")
      ombrel.isExpanded = true
      local stats = {sum = 1000, packages = {{count = 1, duration = 2000}, {count = 3, duration = 6000}}}
      stats[ombrel.index] = 400
      time:updateData(stats)
      local first = time:control("category", 1, "packages")
      Check.equal(first:GetLabelText(), "\226\137\136 " .. require("util.FormatUtils").numberToUnitString(2000, false,
        "time"))
      local entry = time:entryOf(2, "packages")
      Check.equal(entry.value, 400 * 3 / 4, "the self time by count")
      ombrel.isExpanded = false
    end,
  },
}
