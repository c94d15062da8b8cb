-- The Summary's category rows: dynamic names cut whole characters, node ids, zero totals, bars' pixel ends and the
-- package rows' approximate values.
local Check = require "tests.Check"
local CategoryUtils = require "util.CategoryUtils"
local Waiting = require "tests.bindings.Waiting"

local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local StatsFixture = dofile(here .. "StatsFixture.lua")

-- The {red, green, blue} of row y of what draw(surface) paints on a w x h surface, by x from 0.
local function drawnRow(w, h, y, draw)
  local context, surface = Harness.supplier():CreateOffscreenSurface(w, h, false)
  draw(surface)
  local path = (os.getenv("TMPDIR") or "/tmp") .. "/category-bar.png"
  Check.isTrue(surface:GetSurfaceImage():SaveAsPNG(path), "saved")
  surface:Release()
  context:Release()
  local reader = io.popen(string.format("python3 '%s../foundation/pixels.py' '%s'", here, path))
  local width = reader:read("*n", "*n")
  reader:read("*l")
  local row, index = {}, 0
  for line in reader:lines() do
    if math.floor(index / width) == y then
      local pixel = {}
      for value in line:gmatch("%d+") do
        pixel[#pixel + 1] = tonumber(value)
      end
      row[index % width] = {pixel[1], pixel[2], pixel[3]}
    end
    index = index + 1
  end
  reader:close()
  os.remove(path)
  return row
end

local function rgb(color)
  return {math.floor(color.red * 255 + 0.5), math.floor(color.green * 255 + 0.5), math.floor(color.blue * 255 + 0.5)}
end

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
    name = "a drawn bar ends at its computed pixel, the background after it",
    run = function()
      StatsFixture.current({1000, 1000, 1000})
      local CategoryChartView, time = view()
      local index = 0
      local categories = CategoryUtils.getCategories("time")
      for i = 1, categories:numValues() do
        if categories:getValue(i).name == "Other" then
          index = i
        end
      end
      local data = {sum = 700}
      data[index] = 100
      time:updateData(data)
      local width = 150
      local ends = CategoryChartView.barLength(width, 100, 700)
      Check.equal(ends, 22)
      local row = drawnRow(width, 20, 10, function(surface)
        time:recursiveDrawBar(surface, require("vellam.RectF32").new(0, 0, width, 20), index, nil, true)
      end)
      local color = time:getDataAndColor(index)
      Check.same(row[ends - 1], rgb(color), "the bar's last pixel")
      Check.same(row[ends], rgb(require("ui.UIColors").barBackground), "the background after it")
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
  {
    name = "a triangle opens a category's rows; while one of them is focused the triangle cannot fold it away",
    run = function()
      StatsFixture.current({1000, 1000, 1000})
      local _, time = view()
      local categories = CategoryUtils.getCategories("time")
      local other, events
      for i = 1, categories:numValues() do
        local category = categories:getValue(i)
        if category.name == "Other" then
          other = category
        elseif category.name == "Event Processing" then
          events = category
        end
      end
      local expander = time:control("expander", other.index)
      Check.isTrue(Waiting.on(function() return expander:UI_IsShown() end), "Other has a triangle")
      Check.isTrue(not time:control("label", events.index):UI_IsShown(), "folded")
      Check.isTrue(Harness.click(expander, 8, 8), "the click reached the triangle")
      Check.isTrue(Waiting.on(function() return other.isExpanded end), "expanded")
      Check.isTrue(Waiting.on(function() return time:control("label", events.index):UI_IsShown() end), "opened")
      time:toggleFocus(events.index)
      Check.isTrue(not expander:UI_IsEnabled(), "the parent's triangle disabled")
      Check.equal(other.isShown, false)
      Check.equal(events.isShown, true)
      time:toggleFocus(events.index)
      Check.isTrue(expander:UI_IsEnabled(), "enabled again")
      other.isExpanded = false
      time.parent:handleResize()
    end,
  },
}
